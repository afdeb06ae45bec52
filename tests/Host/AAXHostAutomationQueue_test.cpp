/*
 * Checks the bounded queue that carries automation requests: posts come back out of take() in the
 * order they went in, and every refused post, whether for an overlong id, a null id or a full
 * queue, is counted by dropped(). The second test has four threads post while the main thread
 * takes, and checks that each thread's requests keep their order and that taken plus dropped
 * accounts for every post.
 */
#include "Host/AAXHostAutomationQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(AAXHostAutomationQueue, KeepsOrderAndDropsWhatDoesNotFit) {
    AAXHostAutomationQueue q;
    EXPECT_TRUE(q.post(AAXHostAutomationQueue::Kind::Set, "7", 0.5));
    EXPECT_TRUE(q.post(AAXHostAutomationQueue::Kind::Touch, "MasterBypass", 0.0));
    // A 32-character id is refused. So is the null id on the next line, and both count as dropped.
    EXPECT_FALSE(q.post(AAXHostAutomationQueue::Kind::Set, std::string(32, 'x').c_str(), 1.0)) << "id too long";
    EXPECT_FALSE(q.post(AAXHostAutomationQueue::Kind::Set, nullptr, 1.0));
    AAXHostAutomationQueue::Request r;
    ASSERT_TRUE(q.take(&r));
    EXPECT_EQ(AAXHostAutomationQueue::Kind::Set, r.kind);
    EXPECT_EQ("7", r.id);
    EXPECT_EQ(0.5, r.value);
    ASSERT_TRUE(q.take(&r));
    EXPECT_EQ("MasterBypass", r.id);
    EXPECT_FALSE(q.take(&r));

    for (std::size_t i = 0; i < AAXHostAutomationQueue::kCapacity; ++i)
        ASSERT_TRUE(q.post(AAXHostAutomationQueue::Kind::Set, "1", static_cast<double>(i)));
    EXPECT_FALSE(q.post(AAXHostAutomationQueue::Kind::Set, "1", -1.0)) << "full";
    // Three refusals so far: the long id, the null id and the post to the full queue.
    EXPECT_EQ(3u, q.dropped());
    ASSERT_TRUE(q.take(&r));
    EXPECT_EQ(0.0, r.value);
    // Taking one request frees one slot, so the next post fits again.
    EXPECT_TRUE(q.post(AAXHostAutomationQueue::Kind::Set, "1", 1e9)) << "room again";
}

TEST(AAXHostAutomationQueue, ManyThreadsPostWhileTheMainThreadTakes) {
    AAXHostAutomationQueue q;
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&q, t] {
            std::string id = std::to_string(t);
            for (int i = 0; i < kEach; ++i)
                q.post(AAXHostAutomationQueue::Kind::Set, id.c_str(), static_cast<double>(i));
        });
    std::vector<double> last(kThreads, -1.0);
    long taken = 0;
    bool ordered = true;
    auto drain = [&] {
        AAXHostAutomationQueue::Request r;
        while (q.take(&r)) {
            int t = std::stoi(r.id);
            // Each thread posts the values 0 to 4999 in order, so within one thread the values
            // must rise strictly; last starts at -1 so that the first value, 0, passes.
            ordered = ordered && r.value > last[t];
            last[t] = r.value;
            ++taken;
        }
    };
    // Polls until every one of the 20000 posts is either taken or counted as dropped; this would
    // spin forever if a refused post went uncounted.
    while (taken + static_cast<long>(q.dropped()) < kThreads * kEach)
        drain();
    for (auto& p : posters)
        p.join();
    drain();
    EXPECT_TRUE(ordered) << "each thread's requests come out in its order";
    EXPECT_EQ(kThreads * kEach, taken + static_cast<long>(q.dropped()));
}
