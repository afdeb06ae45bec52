#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string>* shownTexts = nullptr;
void record(const char* text) {
    shownTexts->push_back(text);
}
}  // namespace

// A full queue keeps its oldest texts and counts the rest; posting neither
// allocates nor loses order, and a drain empties it for the next posts.
TEST(ZMNoticeQueue, KeepsTheFirst32InOrderAndCountsDrops) {
    ZMNoticeQueue queue;
    {
        testsupport::AllocationGuard guard;
        for (int i = 0; i < 40; ++i)
            queue.post("unknown parameter %d called in %s", i, "Delay");
        EXPECT_EQ(0, guard.count());
    }
    EXPECT_EQ(8u, queue.drops());

    std::vector<std::string> shown;
    shownTexts = &shown;
    EXPECT_EQ(32, queue.drain(record));
    ASSERT_EQ(32u, shown.size());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ("unknown parameter " + std::to_string(i) + " called in Delay", shown[static_cast<std::size_t>(i)]);

    shown.clear();
    EXPECT_EQ(0, queue.drain(record));
    EXPECT_TRUE(queue.post("%s", std::string(300, 'x').c_str()));
    EXPECT_EQ(1, queue.drain(record));
    EXPECT_EQ(std::string(127, 'x'), shown.at(0));
    EXPECT_EQ(8u, queue.drops());
}
