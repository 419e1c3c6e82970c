#include "ui/backgroundjob.h"

#include "platform/catchpoint.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <system_error>
#include <thread>

namespace qm {

struct TBackgroundJob::Run {
    uint64_t id = 0;
    std::function<void()> outcome; // written by the thread before it posts or ends
    bool delivered = false;
    std::atomic<bool> ended{false}; // the thread's last step
    std::jthread thread;            // last: joined before the rest goes
};

TBackgroundJob::TBackgroundJob() : context_(std::make_unique<QObject>()) {}

// Deleting the context drops whatever is still posted to it.
TBackgroundJob::~TBackgroundJob() {
    Stop();
}

void TBackgroundJob::Launch(Body body, std::function<void()> busy) {
    Retire();
    auto run = std::make_unique<Run>();
    Run* r = run.get();
    const uint64_t id = r->id = ++lastId_;
    auto shared = std::make_shared<Body>(std::move(body));
    auto task = [this, r, id, shared](const std::stop_token& stop) {
        const Partial partial = [this, id, &stop](std::function<void()> fn) {
            if (!stop.stop_requested())
                QMetaObject::invokeMethod(
                    context_.get(),
                    [this, id, fn = std::move(fn)] {
                        if (Pending(id))
                            fn();
                    },
                    Qt::QueuedConnection);
        };
        std::function<void()> outcome = (*shared)(stop, partial);
        if (!stop.stop_requested()) {
            r->outcome = std::move(outcome);
            QMetaObject::invokeMethod(
                context_.get(), [this, id] { Deliver(id); }, Qt::QueuedConnection);
        }
        r->ended = true;
    };
    current_ = std::move(run);
    try {
        r->thread = std::jthread(task);
    } catch (const std::system_error&) { // no thread to be had: the work is done here
        task(std::stop_token());
    }
    if (busy)
        QTimer::singleShot(BusyNoticeMs, context_.get(), [this, id, busy = std::move(busy)] {
            if (Pending(id))
                busy();
        });
}

bool TBackgroundJob::Pending(uint64_t id) const {
    return current_ && current_->id == id && !current_->delivered;
}

void TBackgroundJob::Deliver(uint64_t id) {
    if (!Pending(id))
        return;
    current_->delivered = true;
    // The callback may start the job anew: nothing of the run is touched after.
    std::function<void()> outcome = std::move(current_->outcome);
    outcome();
}

bool TBackgroundJob::Running() const {
    return current_ && !current_->delivered;
}

void TBackgroundJob::Retire() {
    std::erase_if(retired_, [](const std::unique_ptr<Run>& run) { return run->ended.load(); });
    if (current_) {
        current_->thread.request_stop();
        retired_.push_back(std::move(current_));
    }
}

void TBackgroundJob::Stop() {
    Retire();
    for (const std::unique_ptr<Run>& run : retired_)
        run->thread.request_stop(); // all at once, then each joined
    retired_.clear();
}

void TBackgroundJob::Wait() {
    if (!current_)
        return;
    if (current_->thread.joinable())
        current_->thread.join();
    Deliver(current_->id);
}

QString FailureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ErrorMessage(e);
    } catch (...) {
        return QStringLiteral("不明なエラーが発生しました。");
    }
}

} // namespace qm
