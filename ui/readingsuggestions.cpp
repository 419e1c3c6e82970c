/*
 * Opens the suggester on a background job, which leaves either the suggester or the exception that
 * stopped it in a member. Both are read only after Wait(), so TellUnavailable() goes through
 * Suggester() too and may block or rethrow.
 */
#include "ui/readingsuggestions.h"

#include "model/sjis.h"

#include <exception>
#include <stop_token>
#include <utility>

namespace qm {

namespace {

std::unique_ptr<reading::TReadingSuggester> Open(const std::filesystem::path& dictionary) {
    auto suggester = std::make_unique<reading::TReadingSuggester>(dictionary);
    if (suggester->Available())
        suggester->Suggest(Utf8ToCp932("用語集の読み方")); // pages the dictionary in
    return suggester;
}

} // namespace

TReadingSuggestions::TReadingSuggestions(const std::filesystem::path& dictionary) {
    opening_.Start([dictionary](const std::stop_token&) { return Open(dictionary); },
                   [this](std::unique_ptr<reading::TReadingSuggester> opened) {
                       suggester_ = std::move(opened);
                   },
                   [this](const std::exception_ptr& error) { failure_ = error; });
}

TReadingSuggestions::~TReadingSuggestions() = default;

const reading::TReadingSuggester& TReadingSuggestions::Suggester() {
    opening_.Wait();
    // Checked before the dereference: suggester_ is still null when the opening threw.
    if (failure_)
        std::rethrow_exception(failure_);
    return *suggester_;
}

bool TReadingSuggestions::TellUnavailable() {
    // While the dictionary is available, && leaves told_ untouched; otherwise exchange yields
    // false once, then true.
    return !Suggester().Available() && !std::exchange(told_, true);
}

} // namespace qm
