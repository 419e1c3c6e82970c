// Seams in front of the platform's modal dialogs, so that tests can answer them.
//
// The pattern, for the message box here and for any chooser added later (open
// and save file, colour): the dialog is one free function that packs what it
// asks into a plain Call record and hands it to its Seam. The Seam runs the
// installed handler, or the real dialog when none is installed. A test installs
// a ScriptedSeam for its scope: it answers calls from a queue, records every
// call, and puts the previous handler back when it goes out of scope.
//
//   struct ColorDialogCall { QColor Initial; };               // what is asked
//   Seam<ColorDialogCall, std::optional<QColor>>& ColorDialogSeam();
//   std::optional<QColor> ChooseColor(QColor initial) {         // the one entry
//       return ColorDialogSeam()({initial});
//   }
//
// Only the GUI thread uses a seam; nothing here locks.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace qm {

template <typename Call, typename Result> class Seam {
public:
    using Handler = std::function<Result(const Call&)>;

    explicit Seam(Handler real) : real_(std::move(real)) {}
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    Result operator()(const Call& call) const { return handler_ ? handler_(call) : real_(call); }

    // Installs a handler, an empty one bringing the real dialog back; returns
    // the one it replaces (empty when the real dialog was in place).
    Handler Replace(Handler handler) { return std::exchange(handler_, std::move(handler)); }

    // The real dialog, for a handler that wants to show it after all.
    Result Real(const Call& call) const { return real_(call); }

private:
    Handler real_;
    Handler handler_;
};

// Answers a seam by script for the lifetime of this object.
template <typename Call, typename Result> class ScriptedSeam {
public:
    using Answerer = std::function<Result(const Call&)>;

    // fallback answers a call that finds the queue empty; such a call is
    // still recorded and counted as unexpected.
    ScriptedSeam(Seam<Call, Result>& seam, Answerer fallback)
        : seam_(seam), fallback_(std::move(fallback)) {
        previous_ = seam_.Replace([this](const Call& call) { return Answer(call); });
    }
    ~ScriptedSeam() { seam_.Replace(std::move(previous_)); }
    ScriptedSeam(const ScriptedSeam&) = delete;
    ScriptedSeam& operator=(const ScriptedSeam&) = delete;

    // Queues the answer to the next call.
    void Then(Result answer) {
        answers_.push_back([answer](const Call&) { return answer; });
    }
    // Queues a function that gives the next answer (it may look at the call or
    // at the program's state while the dialog would be open).
    void ThenCall(Answerer answerer) { answers_.push_back(std::move(answerer)); }

    const std::vector<Call>& Calls() const { return calls_; }
    size_t Pending() const { return answers_.size(); }
    size_t Unexpected() const { return unexpected_; }
    void ClearCalls() { calls_.clear(); }

private:
    Result Answer(const Call& call) {
        calls_.push_back(call);
        if (answers_.empty()) {
            ++unexpected_;
            return fallback_(call);
        }
        Answerer next = std::move(answers_.front());
        answers_.pop_front();
        return next(call);
    }

    Seam<Call, Result>& seam_;
    Answerer fallback_;
    typename Seam<Call, Result>::Handler previous_;
    std::deque<Answerer> answers_;
    std::vector<Call> calls_;
    size_t unexpected_ = 0;
};

} // namespace qm
