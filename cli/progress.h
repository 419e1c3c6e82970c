// How far a command's long work has come, on standard error, as git shows it:
//
//   用語集を読み込んでいます:  45% (450000/1000000)\r      rewritten in place
//   用語集を読み込んでいます: 100% (1000000/1000000)、完了\n   at the end of the step
//
// Only on a terminal, and only once the command has been at work for a while
// (a second unless QUILLMERE_PROGRESS_DELAY says otherwise), so that a
// quick command, a log file or a pipe gets nothing.
#pragma once

#include "model/progress.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace qm::cli {

enum class ProgressUnit {
    Count, // (450000/1000000)
    Lines, // (450000/1000000 行)
    Bytes, // (110.2/244.7 MiB), KiB or bytes for smaller totals
    None,  // no count: the title, then 完了
};

class ProgressDisplay {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Options {
        bool terminal = false; // standard error is one: else nothing is shown
        bool dumb = false;     // TERM=dumb: a line is cleared with blanks, not an escape
        std::chrono::milliseconds delay{1000};
        Clock clock = [] { return std::chrono::steady_clock::now(); };
    };
    // For standard error as `terminal` says, from TERM and
    // QUILLMERE_PROGRESS_DELAY (seconds, a decimal number).
    static Options FromEnvironment(bool terminal);

    // The delay counts from here.
    ProgressDisplay(std::ostream& err, Options options);

    // Begins a step of work (ending the one before) and returns the callback
    // for the core; empty when nothing can be shown.
    Progress Step(std::string title, ProgressUnit unit = ProgressUnit::Count);
    // Ends the step: its line, once it is due, gets its final count and "、完了".
    void Done();
    // Takes the line in progress off the screen, before another line goes to err.
    void Clear();

private:
    void Update(uint64_t done, uint64_t total);
    bool Due();
    void Draw(bool final);
    std::string Counts(bool final) const;

    std::ostream& err_;
    Options options_;
    std::chrono::steady_clock::time_point start_;
    bool due_ = false; // the delay is over

    bool inStep_ = false;
    std::string title_;
    ProgressUnit unit_ = ProgressUnit::Count;
    uint64_t done_ = 0;
    uint64_t total_ = 0;
    int shownPercent_ = -1; // what the line on the screen shows; -1: nothing yet
    bool onScreen_ = false; // a line without its line break
    size_t width_ = 0;      // of that line, in bytes, for clearing it with blanks
};

} // namespace qm::cli
