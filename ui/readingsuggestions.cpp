/*
 * Opens the suggester through a future; the first Suggester() call moves its result into
 * suggester_, after which the future is invalid and later calls return at once.
 */
#include "ui/readingsuggestions.h"

#include "model/sjis.h"

#include <system_error>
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
    try {
        opening_ = std::async(std::launch::async, Open, dictionary);
    } catch (const std::system_error&) { // no thread to be had: open it here
        suggester_ = Open(dictionary);
    }
}

TReadingSuggestions::~TReadingSuggestions() {
    if (opening_.valid())
        opening_.wait();
}

const reading::TReadingSuggester& TReadingSuggestions::Suggester() {
    if (opening_.valid())
        suggester_ = opening_.get();
    return *suggester_;
}

bool TReadingSuggestions::TellUnavailable() {
    // The flag is set only when the dictionary is missing, since && stops before the exchange
    // otherwise; the first such call returns true.
    return !Suggester().Available() && !std::exchange(told_, true);
}

} // namespace qm
