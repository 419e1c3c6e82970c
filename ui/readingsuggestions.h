// TReadingSuggestions: the reading suggester of the whole run, which the term
// editor asks for the reading of the name being typed.
//
// The dictionary is opened, and a first suggestion made, on a thread of its
// own as the window starts: that first suggestion pages in the dictionary's
// most used parts (UniDic maps 800 MB), a few milliseconds when the disk cache
// holds them and about 0.2 s when it does not, a wait that should not fall on
// a keystroke. Suggester() waits for the opening only when the editor asks
// before it is done.
//
// Used from the GUI thread only (ui/backgroundjob.h).
#pragma once

#include "reading/suggester.h"
#include "ui/backgroundjob.h"

#include <exception>
#include <filesystem>
#include <memory>

namespace qm {

class TReadingSuggestions {
public:
    explicit TReadingSuggestions(
        const std::filesystem::path& dictionary = reading::DefaultDictionary());
    ~TReadingSuggestions(); // waits for the opening
    TReadingSuggestions(const TReadingSuggestions&) = delete;
    TReadingSuggestions& operator=(const TReadingSuggestions&) = delete;

    const reading::TReadingSuggester& Suggester();

    // Whether the missing dictionary is still to be told: true once a run, so
    // that the author reads why once and is not reminded in every editor.
    bool TellUnavailable();

private:
    std::unique_ptr<reading::TReadingSuggester> suggester_;
    std::exception_ptr failure_; // the opening's, thrown at every ask
    bool told_ = false;
    TBackgroundJob opening_; // last: joined before the rest goes
};

} // namespace qm
