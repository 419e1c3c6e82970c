// TBackgroundJob: a window's work on a thread of its own, its outcome brought
// back to the GUI thread. The search window, the link window, the reading
// suggestions and Relate all run their long work through it.
//
// The contract:
// - Start, Stop, Retire, Wait, Running and the destructor are called on the
//   thread that made the job (the GUI thread), and so are done, failed, busy
//   and what the work hands to `partial`.
// - work(stop) (or work(stop, partial)) runs on a thread of its own, one per
//   Start; it should heed `stop` and end early. `partial(fn)` has fn run on
//   the GUI thread before the outcome (a first answer while the rest is made).
// - done(result) runs once the work has returned, failed(exception) once it
//   has thrown (anything: a worker's bad_alloc reaches it too), each from the
//   event loop, at most once, and only while the run is current: a run
//   stopped, retired or started over never calls back, so a stale result is
//   never shown. What a run stopped in time made is freed on its thread.
// - busy() runs BusyNoticeMs after Start if the outcome has not come by then.
// - Start retires the run before, if any. Retire asks the current run to stop
//   and leaves it to end on its own (typing never waits for an old query).
//   Stop asks every run to stop and joins them: once it returns, no work of
//   this job reads anything and none of its callbacks runs. The destructor
//   does the same as Stop.
// - Wait blocks until the current run has ended and delivers its outcome at
//   once (for work whose result the GUI thread cannot do without).
// - With no thread to be had the work is done within Start, its outcome
//   delivered as above.
// - A callback's exception leaves through whatever called it: Wait, or the
//   event loop, which Qt does not allow (a callback there catches its own).
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

class QObject;

namespace qm {

class TBackgroundJob {
public:
    // How long work may run before the window says it is busy.
    static constexpr int BusyNoticeMs = 150;
    using Partial = std::function<void(std::function<void()>)>;

    TBackgroundJob();
    ~TBackgroundJob();
    TBackgroundJob(const TBackgroundJob&) = delete;
    TBackgroundJob& operator=(const TBackgroundJob&) = delete;

    template <typename Work, typename Done, typename Failed>
    void Start(Work work, Done done, Failed failed, const std::function<void()>& busy = {}) {
        Launch(
            [work = std::move(work), done = std::move(done), failed = std::move(failed)](
                const std::stop_token& stop, const Partial& partial) mutable {
                using Result = decltype(Invoke(work, stop, partial));
                try {
                    if constexpr (std::is_void_v<Result>) {
                        Invoke(work, stop, partial);
                        return std::function<void()>([done]() mutable { done(); });
                    } else {
                        auto value = std::make_shared<Result>(Invoke(work, stop, partial));
                        return std::function<void()>(
                            [done, value]() mutable { done(std::move(*value)); });
                    }
                } catch (...) {
                    return std::function<void()>(
                        [failed, error = std::current_exception()]() mutable { failed(error); });
                }
            },
            busy);
    }
    void Stop();
    void Retire();
    void Wait();
    // Started, and neither its outcome delivered nor it stopped or retired.
    bool Running() const;

private:
    using Body = std::function<std::function<void()>(const std::stop_token&, const Partial&)>;
    struct Run;

    template <typename Work>
    static decltype(auto) Invoke(Work& work, const std::stop_token& stop, const Partial& partial) {
        if constexpr (std::is_invocable_v<Work&, const std::stop_token&, const Partial&>)
            return work(stop, partial);
        else
            return work(stop);
    }
    void Launch(Body body, std::function<void()> busy);
    bool Pending(uint64_t id) const;
    void Deliver(uint64_t id);

    std::unique_ptr<QObject> context_; // receives the deliveries; first made, last gone
    uint64_t lastId_ = 0;
    std::unique_ptr<Run> current_;
    std::vector<std::unique_ptr<Run>> retired_; // asked to stop, ending on their own
};

// What failed's exception says, as the catch point words it.
QString FailureMessage(const std::exception_ptr& error);

} // namespace qm
