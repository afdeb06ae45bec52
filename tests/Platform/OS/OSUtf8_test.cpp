/*
 * Checks osIsValidUtf8 against a table of well-formed texts, the largest code point among them,
 * and malformed ones: truncated sequences, stray continuation bytes, overlong forms, surrogates,
 * values above U+10FFFF and bytes that never occur.
 */
#include "Platform/OS/OSUtf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(OSUtf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string text;
        bool valid;
        const char* what;
    };
    const Case cases[] = {
        {"", true, "empty"},
        {"plain ASCII\t\n", true, "ascii"},
        {"\xC3\xA9t\xC3\xA9", true, "two-byte"},
        {"\xE2\x82\xAC", true, "three-byte"},
        {"\xF0\x9F\x8E\xB5", true, "four-byte"},
        {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
        {"\xC3", false, "truncated"},
        {"\xE2\x82", false, "truncated three-byte"},
        {"\x80", false, "lone continuation"},
        {"\xC0\xAF", false, "overlong"},
        {"\xE0\x80\xAF", false, "overlong three-byte"},
        {"\xED\xA0\x80", false, "surrogate"},
        {"\xF4\x90\x80\x80", false, "above U+10FFFF"},
        {"\xFF", false, "invalid byte"},
        {"ok \xC3\x28", false, "bad continuation"},
    };
    // Each failure names its case through the what label.
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, osIsValidUtf8(c.text)) << c.what;
}
