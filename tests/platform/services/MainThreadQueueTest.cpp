/*
 * Checks a queue that takes tasks from several threads and runs them on the thread that drains it.
 * The cases post closures, compare the pending count before and after a drain, and note which
 * thread ran each closure. The last case goes through an engine, which drains the queue it shares
 * with the test when a frame is run.
 */
#include "platform/services/MainThreadQueue.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using engine::MainThreadQueue;

TEST(MainThreadQueue, RunsTasksFromOtherThreadsOnTheDrainingThreadInPostingOrder) {
    MainThreadQueue queue;
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> posters;
    std::vector<std::vector<int>> seen(kThreads);
    // Neither vector needs a lock although four threads post: the closures that write to them run
    // inside drain(), after the joins, on one thread.
    std::vector<std::thread::id> ranOn;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                queue.post([&, t, i] {
                    seen[t].push_back(i);
                    ranOn.push_back(std::this_thread::get_id());
                });
        });
    for (auto& p : posters) p.join();
    EXPECT_TRUE(ranOn.empty()) << "nothing runs before the drain";
    EXPECT_EQ(queue.pending(), std::size_t{kThreads * kEach});

    EXPECT_EQ(queue.drain(), std::size_t{kThreads * kEach});
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t{kEach});
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);  // each thread's order kept
    }
    for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(MainThreadQueue, ATaskPostedWhileDrainingWaitsForTheNextDrain) {
    MainThreadQueue queue;
    int runs = 0;
    // Each run posts the closure again, so a drain that went on until the queue was empty would
    // never return.
    std::function<void()> again = [&] {
        ++runs;
        queue.post(again);
    };
    queue.post(again);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.pending(), 1u);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(MainThreadQueue, AnEmptyTaskIsNotQueued) {
    MainThreadQueue queue;
    queue.post(nullptr);
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(MainThreadQueue, TheEngineRunsAnswersFromOtherThreadsAtTheStartOfItsNextFrame) {
    auto queue = std::make_shared<MainThreadQueue>();
    engine::EngineConfig config;
    config.mainThread = queue;
    engine::Engine e(std::move(config));
    ASSERT_EQ(e.mainThread(), queue);  // the services' queue is the one the engine drains
    e.launch();
    std::thread::id ranOn;
    std::thread([&] { queue->post([&] { ranOn = std::this_thread::get_id(); }); }).join();
    // A default-constructed id stands for no thread, so this shows that the task has not run yet.
    EXPECT_EQ(ranOn, std::thread::id{});
    e.frame(1.0 / 60.0);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(queue->pending(), 0u);
}

}  // namespace
