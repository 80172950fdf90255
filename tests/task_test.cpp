// TBackgroundTask: results, failures, and a cancel that ends the command without waiting for the worker.
#include "Task.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the callbacks saw, in order.
struct Log {
    std::vector<std::string> events;
    TBackgroundTask::Done Done() {
        return [this](std::string result) { events.push_back("done " + result); };
    }
    TBackgroundTask::Failed Failed() {
        return [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                events.push_back(std::string("failed ") + e.what());
            }
        };
    }
    TBackgroundTask::Stopped Stopped() {
        return [this] { events.push_back("stopped"); };
    }
};

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10'000); }

TEST(BackgroundTask, HandsBackTheResultOrTheFailure) {
    TBackgroundTask task;
    Log log;
    task.Start([] { return std::string("42"); }, {}, log.Done(), log.Failed(), log.Stopped());
    EXPECT_TRUE(task.Busy());
    ASSERT_TRUE(WaitFor([&] { return !task.Busy(); }));
    task.Start([]() -> std::string { throw std::runtime_error("boom"); }, {}, log.Done(), log.Failed(),
               log.Stopped());
    ASSERT_TRUE(WaitFor([&] { return !task.Busy(); }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"done 42", "failed boom"}));
    EXPECT_FALSE(task.WorkerRunning());
}

// A worker deep in a step with no check: the command ends at the cancel all
// the same, the late result is dropped, and the next command's work starts
// only once the cancelled worker has gone.
TEST(BackgroundTask, ACancelEndsTheCommandAtOnceAndTheNextWaitsForTheOldWorker) {
    TBackgroundTask task;
    Log log;
    std::atomic<bool> cancelled{false}, release{false}, secondBegan{false}, firstEnded{false};
    bool secondBeganBeforeFirstEnded = false;
    task.Start(
        [&] {
            while (!release) std::this_thread::yield();  // a long step that ignores the cancel
            firstEnded = true;
            return std::string("late");
        },
        {{}, [&] { cancelled = true; }, {}}, log.Done(), log.Failed(), log.Stopped());
    task.Cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(task.Busy());
    EXPECT_EQ(log.events, std::vector<std::string>{"stopped"});
    EXPECT_TRUE(task.WorkerRunning());

    task.Start(
        [&] {
            secondBeganBeforeFirstEnded = !firstEnded;
            secondBegan = true;
            return std::string("next");
        },
        {}, log.Done(), log.Failed(), log.Stopped());
    QTest::qWait(50);
    EXPECT_FALSE(secondBegan);
    release = true;
    ASSERT_TRUE(WaitFor([&] { return !task.Busy() && !task.WorkerRunning(); }));
    EXPECT_FALSE(secondBeganBeforeFirstEnded);
    EXPECT_EQ(log.events, (std::vector<std::string>{"stopped", "done next"}));
}

TEST(BackgroundTask, GoingAwayCancelsAndWaitsForTheWorker) {
    std::atomic<bool> cancelled{false}, ended{false};
    Log log;
    {
        TBackgroundTask task;
        task.Start(
            [&] {
                while (!cancelled) std::this_thread::yield();
                ended = true;
                return std::string();
            },
            {{}, [&] { cancelled = true; }, {}}, log.Done(), log.Failed(), log.Stopped());
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(log.events.empty());
}

}  // namespace

namespace {

// A save as a task: its fraction follows the bytes written; a cancel waits for a write
// under way (its lines must outlive it), and one still queued behind a cancelled
// command's worker never starts writing, nor makes the cancel wait for that worker.
TEST(BackgroundTask, ASaveCancelWaitsForItsWriteAndOnlyForIt) {
    TBackgroundTask task;
    Log log;
    std::atomic<bool> writing{false}, release{false}, wrote{false};
    TSaveJob job{"x", 100, [&](const TWriteControl& control) {
                     control.wrote(50);
                     writing = true;
                     while (!release) std::this_thread::yield();
                     if (control.cancelled()) throw EWriteCancelled();
                     wrote = true;
                 }};
    TTaskWork save = SaveWork(job, [] { return 1.0; });
    task.Start(std::move(save.work), save.control, log.Done(), log.Failed(), log.Stopped());
    ASSERT_TRUE(WaitFor([&] { return writing.load(); }));
    EXPECT_DOUBLE_EQ(save.control.fraction(), 0.5);
    EXPECT_DOUBLE_EQ(save.control.secondsLeft(), 1.0);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release = true;
    });
    task.Cancel();  // returns once the write has stopped
    EXPECT_TRUE(release.load());
    releaser.join();
    EXPECT_FALSE(wrote.load());

    // Behind a worker that will not stop soon, a save cancelled before it starts.
    std::atomic<bool> hold{true};
    task.Start([&] {
        while (hold) std::this_thread::yield();
        return std::string();
    }, {}, log.Done(), log.Failed(), log.Stopped());
    task.Cancel();
    std::atomic<bool> touched{false};
    TTaskWork queued = SaveWork({"y", 10, [&](const TWriteControl&) { touched = true; }}, [] { return 0.0; });
    task.Start(std::move(queued.work), queued.control, log.Done(), log.Failed(), log.Stopped());
    task.Cancel();  // would hang here if it waited for the held worker
    hold = false;
    ASSERT_TRUE(WaitFor([&] { return !task.WorkerRunning(); }));
    EXPECT_FALSE(touched.load());
    EXPECT_EQ(log.events, (std::vector<std::string>{"stopped", "stopped", "stopped"}));
}

}  // namespace
