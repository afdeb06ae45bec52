/*
 * Checks writeData's text form. In a flat list the first value is padded with spaces and each
 * later one follows a comma, a newline follows every 50th value, and a newline ends any list of
 * more than one value. Tables are wrapped in braces and end with a semicolon when asked. An
 * unknown type, null data or a zero count writes nothing.
 */
#include "Shared/ZMLib/Text/ZMDataWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(DataWriter, ValueLists) {
    const int ints[] = {1, -2, 3};
    const float floats[] = {0.5f, 1.0f};
    std::string out;
    writeData(out, ints, ZMDataPrintInt, 3);
    EXPECT_EQ(" 1 ,-2,3\n", out);
    out.clear();
    writeData(out, floats, ZMDataPrintFloat, 2);
    EXPECT_EQ(" 0.500000f ,1.000000f\n", out);
    out.clear();
    writeData(out, ints, ZMDataPrintInt, 1);
    EXPECT_EQ(" 1 ", out);  // a single value ends no line
    out.clear();
    writeData(out, ints, static_cast<ZMDataPrintTypes>(7), 3);
    writeData(out, nullptr, ZMDataPrintInt, 3);
    writeData(out, ints, ZMDataPrintInt, 0);
    EXPECT_EQ("", out);
}

TEST(DataWriter, FiftyValuesToALine) {
    std::vector<int> values(120);
    // With 120 values, newlines come after 49 and 99, then the final newline after 119.
    for (int i = 0; i < 120; ++i)
        values[i] = i;
    std::string out;
    writeData(out, values.data(), ZMDataPrintInt, 120);
    std::string expected = " 0 ";
    for (int i = 1; i < 120; ++i) {
        expected += ',';
        expected += std::to_string(i);
        if ((i + 1) % 50 == 0)
            expected += "\n";
    }
    expected += "\n";
    EXPECT_EQ(expected, out);
}

TEST(DataWriter, Tables) {
    const int row0[] = {1, 2};
    const int row1[] = {3, 4};
    const void* rows[] = {row0, row1};
    std::string out;
    writeData(out, rows, ZMDataPrintInt, 2, 2, true);
    EXPECT_EQ("{{ 1 , 2 },{ 3 , 4 }};", out);
    out.clear();
    // Without braces, the rows run on as one padded list.
    writeData(out, rows, ZMDataPrintInt, 2, 2, false);
    EXPECT_EQ(" 1 , 2 , 3 , 4 ", out);

    const float f0[] = {0.5f, 0.25f};
    const void* frows[] = {f0};
    out.clear();
    writeData(out, frows, ZMDataPrintFloat, 1, 2, true);
    EXPECT_EQ("{{ 0.500000f , 0.250000 }};", out);

    std::vector<int> wide(60, 7);
    const void* wrows[] = {wide.data()};
    out.clear();
    writeData(out, wrows, ZMDataPrintInt, 1, 60, false);
    EXPECT_EQ(1u, static_cast<unsigned>(std::count(out.begin(), out.end(), '\n')));
    // Each " 7 ," entry takes four characters, so the 50th starts at 49 x 4 = 196. The one newline
    // sits right after that entry's " 7 ", before its comma.
    EXPECT_EQ(out.find('\n'), out.find(" 7 ", 49 * 4) + 3);
}

}  // namespace
