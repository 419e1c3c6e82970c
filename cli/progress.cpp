/*
 * Keeps one line of progress on a stream and rewrites it in place until its step ends. Step resets
 * the counts and returns a callback into this object, which must therefore outlive it. The
 * callback stores the counts and redraws only when the delay is over and the percentage has
 * changed. Done writes the line a last time with a line break, while Clear wipes an unfinished one
 * to make room for other output.
 */
#include "cli/progress.h"

#include <charconv>
#include <cstdlib>
#include <ostream>

namespace qm::cli {

namespace {

constexpr std::string_view kDelayVariable = "QUILLMERE_PROGRESS_DELAY";

std::string Percent(uint64_t done, uint64_t total) {
    const uint64_t percent = total == 0 ? 100 : std::min<uint64_t>(done, total) * 100 / total;
    std::string text = std::to_string(percent) + "%";
    // Padded to four characters, so that "  7%" and "100%" take the same room and what follows
    // does not shift.
    return std::string(4 - std::min<size_t>(4, text.size()), ' ') + text;
}

// Both counts in the unit that suits the total: bytes, KiB or MiB.
std::string ByteCounts(uint64_t done, uint64_t total) {
    if (total < 1024)
        return std::to_string(done) + "/" + std::to_string(total) + " バイト";
    constexpr uint64_t kMiB = uint64_t{1024} * 1024;
    const uint64_t unit = total < kMiB ? 1024 : kMiB;
    auto tenths = [unit](uint64_t bytes) {
        // Whole tenths, cut and not rounded: 1536 bytes in KiB are 15360 / 1024 = 15, written
        // "1.5".
        const uint64_t t = bytes * 10 / unit;
        return std::to_string(t / 10) + "." + std::to_string(t % 10);
    };
    return tenths(done) + "/" + tenths(total) + (unit == 1024 ? " KiB" : " MiB");
}

// Terminal columns of a line: a character beyond ASCII is taken as wide,
// as the Japanese of the titles is.
size_t Columns(std::string_view utf8) {
    // Counts the first byte of each character; the bytes 0x80 to 0xBF that continue one add
    // nothing. "読み: " is 2 + 2 + 1 + 1 = 6 columns.
    size_t columns = 0;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            ++columns;
        else if (b >= 0xC0)
            columns += 2;
    }
    return columns;
}

} // namespace

ProgressDisplay::Options ProgressDisplay::FromEnvironment(bool terminal) {
    Options options;
    options.terminal = terminal;
    const char* term = std::getenv("TERM");
    options.dumb = term && std::string_view(term) == "dumb";
    if (const char* delay = std::getenv(std::string(kDelayVariable).c_str())) {
        const std::string_view text(delay);
        double seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole text must be a number: "0.5" gives 500 ms, while "2s" or a negative value
        // leaves the default. The upper bound keeps the conversion to milliseconds in range.
        if (error == std::errc() && end == text.data() + text.size() && seconds >= 0 &&
            seconds < 1e6)
            options.delay = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    }
    return options;
}

// start_ reads the clock from options_, so options_ must stay declared before it in the class.
ProgressDisplay::ProgressDisplay(std::ostream& err, Options options)
    : err_(err), options_(std::move(options)), start_(options_.clock()) {}

Progress ProgressDisplay::Step(std::string title, ProgressUnit unit) {
    if (!options_.terminal)
        return {};
    Done();
    inStep_ = true;
    title_ = std::move(title);
    unit_ = unit;
    done_ = total_ = 0;
    shownPercent_ = -1;
    // A step without counts may get no updates, so its title is drawn at once if the delay is
    // already over.
    if (unit_ == ProgressUnit::None && Due())
        Draw(false);
    return [this](uint64_t done, uint64_t total) { Update(done, total); };
}

void ProgressDisplay::Done() {
    if (!inStep_)
        return;
    inStep_ = false;
    if (!Due())
        return;
    // The final line shows 100% even if the last update stopped short of the total.
    done_ = total_;
    Draw(true);
}

void ProgressDisplay::Clear() {
    if (!onScreen_)
        return;
    onScreen_ = false;
    // Forgets the percentage, so that the next update draws the line again even if the number is
    // the same.
    shownPercent_ = -1;
    if (options_.dumb)
        err_ << '\r' << std::string(width_, ' ') << '\r';
    else
        err_ << "\r\x1b[K";
    err_.flush();
}

void ProgressDisplay::Update(uint64_t done, uint64_t total) {
    done_ = done;
    total_ = total;
    if (!Due())
        return;
    const int percent =
        total == 0 ? 100 : static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
    if (percent != shownPercent_)
        Draw(false);
}

bool ProgressDisplay::Due() {
    // Once over, the delay stays over for all later steps, and the clock is not read again.
    if (!due_)
        due_ = options_.clock() - start_ >= options_.delay;
    return due_;
}

std::string ProgressDisplay::Counts(bool final) const {
    if (unit_ == ProgressUnit::None)
        return final ? ": 完了" : " …";
    std::string counts = ": " + Percent(done_, total_) + " (";
    if (unit_ == ProgressUnit::Bytes)
        counts += ByteCounts(done_, total_) + ")";
    else
        counts += std::to_string(done_) + "/" + std::to_string(total_) +
                  (unit_ == ProgressUnit::Lines ? " 行)" : ")");
    return final ? counts + "、完了" : counts;
}

void ProgressDisplay::Draw(bool final) {
    std::string line = title_ + Counts(final);
    width_ = Columns(line);
    // The carriage return leaves the cursor at the start of the line, where the next drawing or
    // Clear writes over it.
    line += final ? '\n' : '\r';
    err_ << line;
    err_.flush();
    onScreen_ = !final;
    shownPercent_ = total_ == 0 ? 100 : static_cast<int>(std::min(done_, total_) * 100 / total_);
}

} // namespace qm::cli
