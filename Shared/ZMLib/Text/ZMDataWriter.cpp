/*
 * Turns arrays of floats or ints into comma-separated C initializer text appended to a string, as
 * one flat list or as a table of rows. Both writers check pointer, count and type first, then pass
 * each element to formatValue, which reads the untyped array as int or float by type; a line feed
 * follows every 50th value.
 */
#include "Shared/ZMLib/Text/ZMDataWriter.h"

#include <cstdio>

namespace {

bool knownType(ZMDataPrintTypes type) {
    return type == ZMDataPrintFloat || type == ZMDataPrintInt;
}

// Formats value i of values as text by type; a float gets the "f" suffix when
// suffix is set.
std::string formatValue(const void* values, ZMDataPrintTypes type, int i, bool suffix) {
    char text[400];
    if (type == ZMDataPrintInt) {
        std::snprintf(text, sizeof text, "%d", static_cast<const int*>(values)[i]);
    } else {
        std::snprintf(text, sizeof text, suffix ? "%ff" : "%f",
                      static_cast<double>(static_cast<const float*>(values)[i]));
    }
    return text;
}

constexpr int kValuesPerLine = 50;

}  // namespace

void writeData(std::string& out, const void* values, ZMDataPrintTypes type, int count) {
    if (!values || count < 1 || !knownType(type))
        return;
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            out += ' ';
            out += formatValue(values, type, i, true);
            out += ' ';
        } else {
            out += ',';
            out += formatValue(values, type, i, true);
        }
        // With count 120, line feeds follow values 50, 100 and 120; a single value gets none
        // because of the count check below.
        const bool lineEnds = (i + 1) % kValuesPerLine == 0 || i + 1 == count;
        if (count > 1 && lineEnds)
            out += '\n';
    }
}

void writeData(std::string& out, const void* const* rows, ZMDataPrintTypes type, int rowCount, int rowLength,
               bool braces) {
    if (!rows || rowCount < 1 || rowLength < 0 || !knownType(type))
        return;
    if (braces)
        out += "{{";
    int written = 0;
    for (int r = 0; r < rowCount; ++r) {
        if (r > 0)
            out += braces ? ",{" : ",";
        for (int i = 0; i < rowLength && rows[r]; ++i) {
            if (i > 0)
                out += ',';
            out += ' ';
            // Only a row's first value gets the float suffix; int rows {1,2},{3,4} with braces
            // read "{{ 1 , 2 },{ 3 , 4 }};".
            out += formatValue(rows[r], type, i, i == 0);
            out += ' ';
            if (++written % kValuesPerLine == 0)
                out += '\n';
        }
        if (braces)
            out += '}';
    }
    if (braces)
        out += "};";
}
