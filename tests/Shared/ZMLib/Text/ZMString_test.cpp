#include "Shared/ZMLib/Text/ZMString.h"

#include <gtest/gtest.h>

namespace {

// Ownership is checked by the leak and double-free detectors of the
// sanitizer build: every buffer below is freed exactly once.
TEST(ZMString, FreesOnlyOwnedBuffers) {
    {
        ZMString sized(16);
        ASSERT_NE(nullptr, sized.buffer);
        EXPECT_EQ('\0', sized.buffer[15]);
        EXPECT_TRUE(sized.owned);
    }
    {
        ZMString empty;
        EXPECT_EQ(nullptr, empty.buffer);
        ZMString none(0);
        EXPECT_EQ(nullptr, none.buffer);
    }
    char local[8] = "abc";
    {
        ZMString borrowed(local, false);
        EXPECT_EQ(local, borrowed.buffer);
    }
    EXPECT_STREQ("abc", local);

    char* heap = new char[4]();
    {
        ZMString taken(heap);
        EXPECT_TRUE(taken.owned);
    }

    char* kept = new char[4]();
    {
        ZMString s(8);
        char* previous = s.buffer;
        s.assign(kept, false);  // the previous buffer is not freed by assign
        EXPECT_EQ(kept, s.buffer);
        delete[] previous;
    }
    delete[] kept;
}

}  // namespace
