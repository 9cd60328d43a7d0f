// The pool the OCR and DWG readers share: it grows to its maximum, then a
// caller waits for a worker to come back; a setup that says no worker can
// start here is asked once and its reason refuses every later caller.
#include "workers/worker_pool.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <set>

namespace {

using namespace kovela::workers;

TEST(WorkerPool, GrowsToItsMaximumThenHandsBackWhatWasReturned) {
    int setups = 0;
    WorkerPool pool([&] { ++setups; return WorkerSetup{"test", {"unused"}, {}, {}}; }, 2);
    std::optional<WorkerPool::Lease> first(pool.acquire());
    WorkerPool::Lease second = pool.acquire();
    EXPECT_NE(&**first, &*second);
    EXPECT_EQ(setups, 2);

    // A third caller waits until a worker is given back, and gets that one.
    WorkerProcess* returned = &**first;
    auto third = std::async(std::launch::async, [&] { return &*pool.acquire(); });
    first.reset();
    EXPECT_EQ(third.get(), returned);
    EXPECT_EQ(setups, 2);
    EXPECT_EQ(pool.starts(), 0) << "no process runs before its first request";
}

TEST(WorkerPool, AWorkerThatCannotStartRefusesEveryLaterCallerWithItsReason) {
    int setups = 0;
    WorkerPool pool([&]() -> WorkerSetup { ++setups; throw WorkerUnavailable("未找到 nodejs"); }, 2);
    for (int i = 0; i < 2; ++i) {
        try {
            pool.acquire();
            ADD_FAILURE() << "a worker was handed out";
        } catch (const WorkerUnavailable& e) {
            EXPECT_STREQ(e.what(), "未找到 nodejs");
        }
    }
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(pool.unavailable(), "未找到 nodejs");

    // A start that failed later (the worker's process would not run) is kept the same way.
    WorkerPool started([] { return WorkerSetup{"test", {"unused"}, {}, {}}; }, 1);
    { auto lease = started.acquire(); }
    started.markUnavailable("无法启动");
    started.markUnavailable("第二个原因");
    EXPECT_THROW(started.acquire(), WorkerUnavailable);
    EXPECT_EQ(started.unavailable(), "无法启动");
}

}  // namespace
