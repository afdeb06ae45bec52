/*
 * Checks that ZMFormatValueText keeps at most 31 characters and a terminator, returns the count it
 * kept, never touches bytes from kZMValueTextSize on, and yields an empty string and 0 for an
 * empty or null format.
 */
#include "Shared/ZMLib/Effects/ZMValueText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ZMValueText, CutsAtThirtyOneCharactersAndTerminates) {
    const std::string forty(40, 'a');
    struct Case {
        const char* what;
        std::string expected;
        int result;
        int (*format)(char*, const std::string&);
    } cases[] = {
        {"short", "0.50%", 5, [](char* o, const std::string&) { return ZMFormatValueText(o, "%3.2f%%", 0.5); }},
        {"1e30", "1000000000000000019884624838656", 31,
         [](char* o, const std::string&) { return ZMFormatValueText(o, "%f", 1e30); }},
        {"31 exactly", std::string(31, 'a'), 31,
         [](char* o, const std::string& s) { return ZMFormatValueText(o, "%.31s", s.c_str()); }},
        {"40 characters", std::string(31, 'a'), 31,
         [](char* o, const std::string& s) { return ZMFormatValueText(o, "%s", s.c_str()); }},
        {"empty", "", 0, [](char* o, const std::string&) { return ZMFormatValueText(o, "%s", ""); }},
        {"null format", "", 0, [](char* o, const std::string&) { return ZMFormatValueText(o, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[48];
        std::memset(buffer, 'X', sizeof buffer);
        // The result counts what was kept, not the full formatted length: 1e30 under "%f" would
        // run to 38 characters with its six decimals, and the 40 'a's to 40, yet both give 31.
        EXPECT_EQ(c.format(buffer, forty), c.result);
        EXPECT_EQ(std::string(buffer), c.expected);
        for (size_t i = kZMValueTextSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'X') << i;
    }
    EXPECT_EQ(ZMFormatValueText(nullptr, "%d", 5), 0);
}
