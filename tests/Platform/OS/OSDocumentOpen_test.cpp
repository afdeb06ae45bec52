#include "Platform/OS/OSDocumentOpen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(OSDocumentOpen, RecordsEveryRequestInOrderAndRefusesAnEmptyPath) {
    OSDocumentOpen::clearRequests();
    EXPECT_TRUE(OSDocumentOpen::open("/a/Manual"));
    EXPECT_FALSE(OSDocumentOpen::open(""));
    // A path that a shell would act on is only recorded.
    EXPECT_TRUE(OSDocumentOpen::open("/b; touch x"));
    EXPECT_EQ((std::vector<std::string>{"/a/Manual", "/b; touch x"}), OSDocumentOpen::requests());
    OSDocumentOpen::clearRequests();
    EXPECT_TRUE(OSDocumentOpen::requests().empty());
}
