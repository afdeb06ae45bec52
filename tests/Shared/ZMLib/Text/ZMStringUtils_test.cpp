/*
 * Checks the string helpers: splitting, the bounded copies that rewrite line breaks and quotes,
 * plain copies, the static case buffers, prefix and substring tests, character classes, vowel
 * removal, line extraction, bracket rewriting and substring replacement. Several tests prefill the
 * destination with a marker byte, so any write at or past the stated capacity fails the test.
 */
#include "Shared/ZMLib/Text/ZMStringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(StringUtils, Split) {
    struct Case {
        const char* text;
        char sep;
        Strings pieces;
    };
    // Empty fields before, between and after separators are kept, so n separators give n + 1
    // pieces; a null text behaves like an empty one.
    const Case cases[] = {
        {"a,,b,", ',', {"a", "", "b", ""}}, {"", ',', {""}},      {"abc", ',', {"abc"}}, {",", ',', {"", ""}},
        {"x y", ' ', {"x", "y"}},           {nullptr, ',', {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pieces, ZM_split(c.text, c.sep)) << (c.text ? c.text : "(null)");
    }
}

// The bounded copies, each run into a 32-byte buffer whose bytes from the
// given capacity on must stay untouched.
struct BoundedCase {
    const char* name;
    // All four bounded copies share this signature: source, then destination and its capacity in
    // bytes including the terminator. The result says whether the whole rewritten text fitted.
    bool (*fn)(const char*, char*, unsigned long);
    const char* src;
    unsigned long size;
    const char* result;
    bool fitted;
};

TEST(StringUtils, BoundedCopiesStopAtTheCapacity) {
    // For "a\nb" at capacity 4, "a", the two-byte pair and the terminator fill the buffer exactly;
    // at capacity 3 the whole pair is dropped, leaving "a". Erasing from "\r\r" at capacity 1
    // leaves nothing to copy, so it still reports true.
    const BoundedCase cases[] = {
        {"insertChar13", insertChar13, "a\nb\n", 32, "a\r\nb\r\n", true},
        {"insertChar13", insertChar13, "a\nb", 5, "a\r\nb", true},
        {"insertChar13", insertChar13, "a\nb", 4, "a\r\n", false},
        {"insertChar13", insertChar13, "a\nb", 3, "a", false},  // the pair is never split
        {"insertChar13", insertChar13, "abc", 1, "", false},
        {"eraseChar13", eraseChar13, "a\r\nb\r", 32, "a\nb", true},
        {"eraseChar13", eraseChar13, "a\r\r\rbcd", 3, "ab", false},
        {"eraseChar13", eraseChar13, "\r\r", 1, "", true},
        {"changeChar10ToBreak", changeChar10ToBreak, "a\nb", 32, "a\\nb", true},
        {"changeChar10ToBreak", changeChar10ToBreak, "a\nb", 3, "a", false},
        {"changeChar10ToBreak", changeChar10ToBreak, "a\n", 4, "a\\n", true},
        {"changeChar34Add92", changeChar34Add92, "say \"hi\"", 32, "say \\\"hi\\\"", true},
        {"changeChar34Add92", changeChar34Add92, "\"x\"", 4, "\\\"x", false},
        {"changeChar34Add92", changeChar34Add92, "\"x\"", 2, "", false},
    };
    for (const BoundedCase& c : cases) {
        char dst[32];
        std::memset(dst, '#', sizeof dst);
        EXPECT_EQ(c.fitted, c.fn(c.src, dst, c.size)) << c.name << " size " << c.size;
        EXPECT_STREQ(c.result, dst) << c.name << " size " << c.size;
        // Bytes from the capacity on must still hold '#'; a write there means the copy ran past
        // its bound.
        for (unsigned long i = c.size; i < sizeof dst; ++i) {
            ASSERT_EQ('#', dst[i]) << c.name << " size " << c.size << " wrote byte " << i;
        }
    }
    char untouched = '#';
    // Capacity 0 writes not even a terminator, and a null destination reports failure.
    EXPECT_FALSE(insertChar13("abc", &untouched, 0));
    EXPECT_EQ('#', untouched);
    EXPECT_FALSE(eraseChar13("abc", nullptr, 8));
}

TEST(StringUtils, StrCpy) {
    struct Case {
        const char* src;
        unsigned long size;
        const char* result;
        bool fitted;
    };
    const Case cases[] = {
        {"abcdef", 4, "abc", false}, {"abc", 4, "abc", true}, {"abc", 3, "ab", false},
        {"", 1, "", true},           {nullptr, 4, "", false},
    };
    for (const Case& c : cases) {
        char dst[8];
        std::memset(dst, '#', sizeof dst);
        // For "abcdef" at capacity 4 the copy keeps three characters and a terminator and reports
        // false. A null source leaves an empty string and also reports false.
        EXPECT_EQ(c.fitted, ZMStrCpy(dst, c.src, c.size)) << (c.src ? c.src : "(null)");
        EXPECT_STREQ(c.result, dst);
        // The byte just past the capacity must stay untouched.
        EXPECT_EQ('#', dst[c.size]);
    }
    EXPECT_FALSE(ZMStrCpy(nullptr, "abc", 4));

    char dst[8];
    // Truncates the same way, to capacity minus one characters, with no result to check.
    limitedStrCpy(dst, "abcdef", 4);
    EXPECT_STREQ("abc", dst);
    limitedStrCpy(dst, "ab", 4);
    EXPECT_STREQ("ab", dst);
}

TEST(StringUtils, StaticCaseBuffers) {
    // zm_toupper and zm_toupper2 each keep their own buffer; zm_tolower shares
    // zm_toupper's.
    const char* first = zm_toupper("abc-xyz");
    const char* second = zm_toupper2("hello");
    EXPECT_NE(first, second);
    EXPECT_STREQ("ABC-XYZ", first);
    EXPECT_STREQ("HELLO", second);
    const char* lower = zm_tolower("MiXeD");
    EXPECT_EQ(first, lower);
    EXPECT_STREQ("mixed", first);
    EXPECT_STREQ("HELLO", second);

    // 700 characters overflow both buffers: zm_toupper keeps kZMTextBufferSize - 1 of them and
    // zm_toupper2 keeps 511.
    const std::string longText(700, 'q');
    EXPECT_EQ(kZMTextBufferSize - 1, std::strlen(zm_toupper(longText.c_str())));
    EXPECT_EQ(std::string(511, 'Q'), zm_toupper2(longText.c_str()));
    EXPECT_STREQ("", zm_toupper(nullptr));

    // Only ASCII letters change; the byte 0xe4 passes through unchanged.
    char inPlace[] = "aZ\xe4z1";
    zm_ToUpper(inPlace);
    EXPECT_STREQ("AZ\xe4Z1", inPlace);
    EXPECT_EQ("ABC 1", zm_ToUpper(std::string("abc 1")));
}

TEST(StringUtils, PrefixAndContains) {
    EXPECT_TRUE(compareBegin("preset", "pre"));
    EXPECT_FALSE(compareBegin("pre", "pre"));  // prefix must be shorter
    EXPECT_FALSE(compareBegin("prxset", "pre"));
    EXPECT_TRUE(containsStr("a preset", "set"));
    // For containsStr as well, a text equal to the search string is no match, yet an empty search
    // string is found in any text, even an empty one.
    EXPECT_FALSE(containsStr("set", "set"));
    EXPECT_FALSE(containsStr("a preset", "sex"));
    EXPECT_TRUE(containsStr("abc", ""));
    EXPECT_TRUE(containsStr("", ""));
}

TEST(StringUtils, CharacterClassesAndCase) {
    EXPECT_TRUE(ZMisalnum('0'));
    EXPECT_TRUE(ZMisalnum('z'));
    EXPECT_TRUE(ZMisalnum(192));
    EXPECT_TRUE(ZMisalnum(255));
    // Bytes 192 to 255 count as alphanumeric; 191 and '_' do not.
    EXPECT_FALSE(ZMisalnum(191));
    EXPECT_FALSE(ZMisalnum('_'));
    EXPECT_TRUE(alphanum_isdigit('9'));
    EXPECT_FALSE(alphanum_isdigit('a'));

    std::string text = "hello big\tworld  x";
    // A letter at the start or after a space or tab is upper-cased, so both the tab and the double
    // space begin new words.
    capitalize(text);
    EXPECT_EQ("Hello Big\tWorld  X", text);

    char java[kZMTextBufferSize];
    // Letters are lower-cased, and the spaces and punctuation here each become '_'. The output is
    // capped at 511 characters.
    changeCharToJava("Filter (Low-Pass); A,B", java);
    EXPECT_STREQ("filter__low_pass___a_b", java);
    const std::string longText(600, 'A');
    changeCharToJava(longText.c_str(), java);
    EXPECT_EQ(std::string(511, 'a'), java);
}

TEST(StringUtils, RemoveVocals) {
    EXPECT_EQ(std::string("Hll Wrld0"), removeVocals("Hello World"));
    // The expected strings are built with explicit lengths so that embedded NUL bytes are part of
    // the comparison.
    EXPECT_EQ(std::string("bcd\0"
                          "0",
                          5),
              removeVocals("abcdEa"));
    EXPECT_EQ(std::string("0"), removeVocals(""));
    EXPECT_EQ(std::string("\0"
                          "0",
                          2),
              removeVocals("aeiou"));
}

TEST(StringUtils, Lines) {
    // Lines are counted, not breaks: empty text is one line, and both a real newline and the two
    // characters backslash and n end a line.
    EXPECT_EQ(1, getnumLineBreaks(""));
    EXPECT_EQ(3, getnumLineBreaks("a\nb\\nc"));
    EXPECT_EQ(2, getnumLineBreaks("a\\"
                                  "n"));

    struct Case {
        const char* text;
        unsigned n;
        bool exists;
        const char* line;
    };
    const Case cases[] = {
        {"one\ntwo\\nthree", 0, true, "one"},
        {"one\ntwo\\nthree", 1, true, "two"},
        {"one\ntwo\\nthree", 2, true, "three"},
        {"one\ntwo\\nthree", 3, false, ""},
        {"a\n", 1, true, ""},
        {"a\n\nb", 1, true, "\nb"},  // the character after a break is always text
        {"a\n\nb", 2, false, ""},
        {"a\n\\nb", 1, true, "\\nb"},
    };
    // Asking past the last line returns false with an empty result, while a text ending in a break
    // still has an empty last line.
    for (const Case& c : cases) {
        char line[16];
        std::memset(line, '#', sizeof line);
        EXPECT_EQ(c.exists, getLine(c.n, line, c.text, sizeof line)) << c.text << " line " << c.n;
        EXPECT_STREQ(c.line, line) << c.text << " line " << c.n;
    }
    char small[8];
    std::memset(small, '#', sizeof small);
    // At capacity 4 the second line is cut to three characters plus a terminator, and the call
    // still returns true.
    EXPECT_TRUE(getLine(1, small, "x\na long second line", 4));
    EXPECT_STREQ("a l", small);
    EXPECT_EQ('#', small[4]);
}

TEST(StringUtils, ExchangeBracketContent) {
    char text[16] = "Delay [3]";
    // The number inside the brackets is replaced by the given value and the text grows as needed;
    // text without brackets is left alone and reports false.
    EXPECT_TRUE(exchangebracketcontent(text, 12, sizeof text));
    EXPECT_STREQ("Delay [12]", text);
    char plain[16] = "Delay";
    EXPECT_FALSE(exchangebracketcontent(plain, 12, sizeof plain));
    EXPECT_STREQ("Delay", plain);

    char tight[12];
    std::memset(tight, '#', sizeof tight);
    std::strcpy(tight, "abcdefg[1]");
    // At capacity 11 the text holding the most negative int is cut to ten characters and a
    // terminator and reported as false; byte 11 stays untouched.
    EXPECT_FALSE(exchangebracketcontent(tight, -2147483647 - 1, 11));
    EXPECT_STREQ("abcdefg[-2", tight);
    EXPECT_EQ('#', tight[11]);
}

TEST(StringUtils, Replacement) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        bool replaced;
        const char* result;
    };
    // An empty search string replaces nothing and reports false; replacing "ab" with nothing in
    // "abab" removes both matches.
    const Case exchanges[] = {
        {"a-b-c", "-", "+", true, "a+b+c"}, {"aaa", "a", "aa", true, "aaaaaa"},  // searching goes on after each insert
        {"abc", "x", "y", false, "abc"},    {"abc", "", "y", false, "abc"},     {"abab", "ab", "", true, ""},
    };
    for (const Case& c : exchanges) {
        std::string text = c.text;
        EXPECT_EQ(c.replaced, stringexchange(text, c.from, c.to)) << c.text;
        EXPECT_EQ(c.result, text) << c.text;
    }

    struct StartCase {
        const char* text;
        unsigned long start;
        bool replaced;
        const char* result;
    };
    // Only matches at or after the start offset change. A start past the last match, or past the
    // end of the text, changes nothing and reports false.
    const StartCase starts[] = {
        {"a.b.c", 0, true, "a/b/c"},
        {"a.b.c", 2, true, "a.b/c"},
        {"a.b.c", 4, false, "a.b.c"},
        {"a.b.c", 99, false, "a.b.c"},
    };
    for (const StartCase& c : starts) {
        std::string text = c.text;
        EXPECT_EQ(c.replaced, replaceAll(text, ".", "/", c.start)) << c.start;
        EXPECT_EQ(c.result, text) << c.start;
    }
    std::string text = "abc";
    // As with stringexchange, an empty search string makes replaceAll report false and leave the
    // text as it was.
    EXPECT_FALSE(replaceAll(text, "", "x", 0));
    EXPECT_EQ("abc", text);
}

}  // namespace
