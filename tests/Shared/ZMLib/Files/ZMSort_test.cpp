/*
 * Tests the name orders and sorts used for lists of kits, presets and folders.
 * ZM_basenameCompareUp is a case-insensitive less-than that compares digit runs by value at any
 * length. The folder orders put certain names first and treat "_" differently from each other. The
 * sorts are checked for the orders they give and for keeping equal names in input order. With an
 * order that contradicts itself, they are checked for keeping every item.
 */
#include "Shared/ZMLib/Files/ZMSort.h"

#include "Shared/ZMLib/Files/ZMMergeSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each name becomes an entry in folder "/f/", flagged as a folder and unmarked, in input order.
std::vector<ZMDirHelper> dirs(const std::vector<std::string>& names) {
    std::vector<ZMDirHelper> out;
    for (const std::string& n : names)
        out.push_back({"/f/", n, true, false});
    return out;
}

std::vector<std::string> names(const std::vector<ZMDirHelper>& entries) {
    std::vector<std::string> out;
    for (const ZMDirHelper& e : entries)
        out.push_back(e.name);
    return out;
}

// Deterministic pseudo-random numbers.
struct Lcg {
    std::uint32_t state;
    // Each call advances and returns the state, so the same seed always yields the same names.
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

}  // namespace

TEST(ZMSort, BasenameOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // Digit runs compare as numbers, so 2 sorts before 10. Case is ignored ("abc" before "ABD"), a
    // prefix sorts first, and a name is never less than itself. A null or empty name sorts first.
    const Case cases[] = {
        {"Preset 2", "Preset 10", true},
        {"Preset 10", "Preset 2", false},
        {"Kit 10", "Kit_3", true},
        {"Kit_3", "Kit 10", false},  // a blank sorts below "0"
        {"Drum_1", "Drum01", false},
        {"Drum01", "Drum_1", false},  // "_" compares like "0"
        {"abc", "ABD", true},
        {"ABD", "abc", false},
        {"a", "ab", true},
        {"ab", "a", false},
        {"same", "same", false},
        {"", "a", true},
        {"a", "", false},
        {"x7", "x07", true},
        {"x07", "x7", false},  // equal values: b's run decides
        // Not a consistent order: each of these sorts before the other.
        {"01a", "1b", true},
        {"1b", "01a", true},
        // Digit runs far beyond the range of int compare by value.
        {"n99999999999999999999", "n100000000000000000000", true},
        {"n100000000000000000000", "n99999999999999999999", false},
        {"n00000000000000000000000000001x", "n2x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.less, ZM_basenameCompareUp(std::string(c.a), std::string(c.b))) << c.a << " < " << c.b;
        // The std::string and const char* overloads must give the same answer on every row.
        EXPECT_EQ(c.less, ZM_basenameCompareUp(c.a, c.b)) << c.a << " < " << c.b;
    }
    // A null name sorts before any non-null one, and no name sorts before null.
    EXPECT_TRUE(ZM_basenameCompareUp(nullptr, "a"));
    EXPECT_FALSE(ZM_basenameCompareUp("a", nullptr));
}

TEST(ZMSort, FolderOrders) {
    struct Case {
        const char* a;
        const char* b;
        bool folder;
        bool string;
    };
    // A name holding the marked word after a blank sorts ahead of ordinary names, whether the word
    // starts the name or not. In the folder order "_" comes before "1", while in the string order
    // it comes after. Otherwise both ignore case and put a prefix first.
    const Case cases[] = {
        {"Orvane Basics", "Ambient", true, true},
        {"Ambient", "Orvane Basics", false, false},
        {"My Orvane Kits", "Ambient", true, true},
        {"Ambient", "beats", true, true},
        {"beats", "Ambient", false, false},
        {"A_B", "A1B", true, false},
        {"A1B", "A_B", false, true},
        {"Orvane", "Ambient", false, false},  // no blank: not the maker's
        {"ab", "abc", true, true},
        {"abc", "ab", false, false},
        {"Same", "same", false, false},
        {"a_", "a0", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.folder, ZM_FolderCompareUp(std::string(c.a), std::string(c.b))) << c.a << " < " << c.b;
        EXPECT_EQ(c.folder, ZM_FolderCompareUp(ZMDirHelper{"", c.a, true, false}, ZMDirHelper{"", c.b, true, false}))
            << c.a << " < " << c.b;
        EXPECT_EQ(c.string, ZM_FolderCompareUpString(c.a, c.b)) << c.a << " < " << c.b;
    }
}

TEST(ZMSort, SortsGiveTheOrdersOfTheBanksAndBrowser) {
    std::vector<std::string> kits = {"Kit 10", "Kit 2", "kit 1", "KIT 3"};
    // Kit numbers sort by value whatever the case of "kit".
    sortCaseInsensitive(kits);
    EXPECT_EQ((std::vector<std::string>{"kit 1", "Kit 2", "KIT 3", "Kit 10"}), kits);

    char n0[] = "Kit 10", n1[] = "Kit_3", n2[] = "Kit 2", n3[] = "kit 1";
    char* array[] = {n0, n1, n2, n3};
    // In the char* form, "Kit_3" ends up last: its "_" compares like "0", which sorts above the
    // blank in "Kit 10".
    sortCaseInsensitive(array, 4);
    EXPECT_EQ((std::vector<std::string>{"kit 1", "Kit 2", "Kit 10", "Kit_3"}),
              (std::vector<std::string>{array, array + 4}));
    // A null array and a one-element array must simply return.
    sortCaseInsensitive(nullptr, 4);
    sortCaseInsensitive(array, 1);

    std::vector<ZMDirHelper> folders = dirs({"beats", "Ambient", "Orvane Basics", "My Orvane Kits", "A1B", "A_B"});
    // The two marked names lead, then the folder order puts "A_B" before "A1B". The string sort
    // below reverses that pair.
    sortCaseInsensitiveFolders(folders);
    EXPECT_EQ((std::vector<std::string>{"My Orvane Kits", "Orvane Basics", "A_B", "A1B", "Ambient", "beats"}),
              names(folders));

    std::vector<std::string> browser = {"beats", "A_B", "Orvane Basics", "A1B", "Ambient"};
    sortCaseInsensitiveFoldersString(browser);
    EXPECT_EQ((std::vector<std::string>{"Orvane Basics", "A1B", "A_B", "Ambient", "beats"}), browser);
}

TEST(ZMSort, EqualNamesKeepTheirOrder) {
    std::vector<ZMDirHelper> folders = dirs({"b", "X_1", "a", "x01", "x_1"});
    sortCaseInsensitiveFolders(folders);
    // "X_1", "x01" and "x_1" compare equal ("_" like "0", case ignored), so they must stay in
    // their input order.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "X_1", "x01", "x_1"}), names(folders));
}

// Names full of digit runs with leading zeros, for which the file-name order
// contradicts itself; run under the address sanitizer, the sorts must stay
// inside the list and keep every name.
TEST(ZMSort, InconsistentOrdersStayInsideTheList) {
    Lcg rng{12345};
    // The pieces mix leading zeros, underscores, blanks and letters so that generated names hit
    // the contradictory cases.
    const char* pieces[] = {"0", "00", "01", "1", "001", "10", "_", "a", "B", " ", "007", "x"};
    std::vector<std::string> generated;
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        const int parts = 1 + static_cast<int>(rng.next() % 5);
        for (int p = 0; p < parts; ++p)
            name += pieces[rng.next() % 12];
        generated.push_back(name);
    }

    // Sorting both copies with std::sort and comparing them checks that the result is a
    // permutation of the input.
    std::vector<std::string> sorted = generated;
    sortCaseInsensitive(sorted);
    std::vector<std::string> a = generated, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "names were lost or duplicated";

    std::vector<char*> array;
    for (std::string& s : generated)
        array.push_back(s.data());
    sortCaseInsensitive(array.data(), array.size());
    // Sorting char pointers to the same names must give exactly the vector sort's order.
    EXPECT_EQ(sorted, (std::vector<std::string>(array.begin(), array.end())));

    std::vector<ZMDirHelper> entries = dirs(generated);
    sortCaseInsensitiveFolders(entries);
    std::vector<std::string> strings = generated;
    sortCaseInsensitiveFoldersString(strings);
    // For the folder sorts only the size is checked, because this order defines no single correct
    // sequence.
    EXPECT_EQ(generated.size(), entries.size());
    EXPECT_EQ(generated.size(), strings.size());

    // Any deterministic answer, even a random one, keeps every item.
    std::vector<int> values(1000);
    for (int i = 0; i < 1000; ++i)
        values[i] = i;
    // The comparator's answer depends on both values but follows no consistent order. Merge sort
    // must still return a permutation of 0..999, which sorting a copy confirms.
    ZMMergeSort(values, [](int x, int y) { return ((x * 7919 + y * 104729) % 3) == 0; });
    std::vector<int> check = values;
    std::sort(check.begin(), check.end());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(i, check[i]);
}
