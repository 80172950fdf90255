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
