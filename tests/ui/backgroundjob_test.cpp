// The background job of the windows against its contract (ui/backgroundjob.h):
// where each callback runs, that a stale or stopped run never calls back,
// that Stop and the destructor join, the busy notice, Wait.
#include "ui/backgroundjob.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <thread>

using namespace qm;

namespace {

// Work that runs until the test lets it go or it is asked to stop.
struct Gate {
    std::binary_semaphore open{0};
    std::atomic<bool> begun{false}, ended{false};

    int Pass(const std::stop_token& stop, int value) {
        begun = true;
        while (!stop.stop_requested() && !open.try_acquire_for(std::chrono::milliseconds(1))) {
        }
        ended = true;
        return value;
    }
};

bool OnGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString Where() {
    return OnGuiThread() ? QStringLiteral("on the GUI thread") : QStringLiteral("elsewhere");
}

} // namespace

class BackgroundJobTest : public QObject {
    Q_OBJECT
private slots:
    // The work on a thread of its own, its result or error on the GUI thread.
    void theOutcomeComesOnTheGuiThread_data() {
        QTest::addColumn<int>("throws"); // 0 nothing, 1 a std::exception, 2 anything else
        QTest::addColumn<QString>("told");
        QTest::newRow("a result") << 0 << QString();
        QTest::newRow("an exception") << 1 << QStringLiteral("壊れた");
        QTest::newRow("something else") << 2 << QStringLiteral("不明なエラーが発生しました。");
    }
    void theOutcomeComesOnTheGuiThread() {
        QFETCH(int, throws);
        QFETCH(QString, told);
        TBackgroundJob job;
        std::atomic<bool> workOnGui{true};
        QStringList calls;
        job.Start(
            [&](const std::stop_token&) {
                workOnGui = OnGuiThread();
                if (throws == 1)
                    throw std::runtime_error("壊れた");
                if (throws == 2)
                    throw 7;
                return 42;
            },
            [&](int value) {
                calls.push_back(QStringLiteral("done %1 %2").arg(value).arg(Where()));
            },
            [&](const std::exception_ptr& error) {
                calls.push_back(
                    QStringLiteral("failed %1 %2").arg(FailureMessage(error)).arg(Where()));
            });
        QVERIFY(job.Running());
        QVERIFY(calls.empty()); // never from within Start
        QTRY_VERIFY(!job.Running());
        QVERIFY(!workOnGui);
        QCOMPARE(calls, QStringList{throws ? QStringLiteral("failed %1 on the GUI thread").arg(told)
                                           : QStringLiteral("done 42 on the GUI thread")});
    }

    // A run started over, retired or stopped never calls back; Stop returns
    // once its work has ended; a retired run ends on its own.
    void aStaleRunNeverCallsBack() {
        TBackgroundJob job;
        Gate first, second, third;
        QList<int> done;
        auto record = [&](int value) { done.push_back(value); };
        auto fail = [](const std::exception_ptr&) { QFAIL("no failure"); };

        job.Start([&](const std::stop_token& stop) { return first.Pass(stop, 1); }, record, fail);
        QTRY_VERIFY(first.begun);
        job.Start([&](const std::stop_token& stop) { return second.Pass(stop, 2); }, record, fail);
        QTRY_VERIFY(first.ended); // asked to stop, it ended on its own
        second.open.release();
        QTRY_VERIFY(!job.Running());
        QCOMPARE(done, QList<int>{2});

        job.Start([&](const std::stop_token& stop) { return third.Pass(stop, 3); }, record, fail);
        QTRY_VERIFY(third.begun);
        job.Retire();
        QVERIFY(!job.Running());
        QTRY_VERIFY(third.ended);

        Gate fourth;
        job.Start([&](const std::stop_token& stop) { return fourth.Pass(stop, 4); }, record, fail);
        QTRY_VERIFY(fourth.begun);
        job.Stop();
        QVERIFY(fourth.ended); // joined
        QTest::qWait(20);      // whatever was posted is dropped
        QCOMPARE(done, QList<int>{2});
    }

    // A result made around the stop, the work deaf to it, is not delivered either.
    void aResultAfterTheStopIsDropped() {
        TBackgroundJob job;
        std::atomic<bool> begun{false};
        std::binary_semaphore stopped{0};
        bool called = false;
        job.Start(
            [&](const std::stop_token&) {
                begun = true;
                stopped.acquire(); // ignores the token: ends with a result
                return 1;
            },
            [&](int) { called = true; }, [&](const std::exception_ptr&) { called = true; });
        QTRY_VERIFY(begun);
        std::jthread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stopped.release();
        });
        job.Stop();
        QCoreApplication::processEvents();
        QVERIFY(!called);

        // Its outcome already posted (the work long done) when the run is
        // stopped or started over.
        for (const bool over : {false, true}) {
            job.Start([](const std::stop_token&) { return 1; }, [&](int) { called = true; },
                      [&](const std::exception_ptr&) { called = true; });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (over)
                job.Start([](const std::stop_token&) { return 2; }, [](int) {},
                          [](const std::exception_ptr&) {});
            else
                job.Stop();
            QTest::qWait(20);
            QVERIFY(!called);
        }
    }

    // The destructor asks the work to stop and waits for it.
    void theDestructorJoins() {
        Gate gate;
        {
            TBackgroundJob job;
            job.Start([&](const std::stop_token& stop) { return gate.Pass(stop, 0); }, [](int) {},
                      [](const std::exception_ptr&) {});
            QTRY_VERIFY(gate.begun);
        }
        QVERIFY(gate.ended);
    }

    // The busy notice once the work has run BusyNoticeMs; never after the outcome.
    void theBusyNotice() {
        TBackgroundJob job;
        Gate gate;
        int busy = 0, done = 0;
        job.Start([&](const std::stop_token& stop) { return gate.Pass(stop, 0); },
                  [&](int) { ++done; }, [](const std::exception_ptr&) {}, [&] { ++busy; });
        QTest::qWait(TBackgroundJob::BusyNoticeMs / 3);
        QCOMPARE(busy, 0);
        QTRY_COMPARE(busy, 1);
        gate.open.release();
        QTRY_COMPARE(done, 1);

        job.Start([](const std::stop_token&) { return 0; }, [&](int) { ++done; },
                  [](const std::exception_ptr&) {}, [&] { ++busy; });
        job.Wait();
        QCOMPARE(done, 2);
        QTest::qWait(TBackgroundJob::BusyNoticeMs * 2);
        QCOMPARE(busy, 1);
        QCOMPARE(done, 2); // delivered once
    }

    // Partial answers come before the outcome, in order; Wait delivers at
    // once, and what was still posted is then dropped.
    void partialAnswersAndWait() {
        TBackgroundJob job;
        QList<int> seen;
        job.Start(
            [&](const std::stop_token&, const TBackgroundJob::Partial& partial) {
                partial([&] { seen.push_back(1); });
                partial([&] { seen.push_back(2); });
                return 3;
            },
            [&](int value) { seen.push_back(value); }, [](const std::exception_ptr&) {});
        QTRY_VERIFY(!job.Running());
        QCOMPARE(seen, (QList<int>{1, 2, 3}));

        seen.clear();
        job.Start(
            [&](const std::stop_token&, const TBackgroundJob::Partial& partial) {
                partial([&] { seen.push_back(1); });
                return 2;
            },
            [&](int value) { seen.push_back(value); }, [](const std::exception_ptr&) {});
        job.Wait();
        QCOMPARE(seen, QList<int>{2});
        QCoreApplication::processEvents();
        QCOMPARE(seen, QList<int>{2});
    }
};

QTEST_MAIN(BackgroundJobTest)
#include "backgroundjob_test.moc"
