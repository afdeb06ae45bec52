#pragma once
// Writes arrays of numbers as C source text, for dumping tables.

#include <string>

enum ZMDataPrintTypes {
    ZMDataPrintFloat = 0,
    ZMDataPrintInt = 1,
};

// [any] Appends count values (floats or ints by type): the first as " %d " or "
// %ff ", the others as ",%d" or ",%ff"; 50 values to a line, every line ended
// by a line feed when more than one value is written. Other types, null values
// or a count below 1 append nothing.
void writeData(std::string& out, const void* values, ZMDataPrintTypes type, int count);

// [any] Appends a table of rowCount rows of rowLength values. With braces it
// reads "{{ ... },{ ... }};"; values are separated by ","; the first value of
// each row is written " %d " or " %ff ", the others " %d " or " %f "; a line
// feed follows every 50th value. Other types, null rows or an empty table
// append nothing.
void writeData(std::string& out, const void* const* rows, ZMDataPrintTypes type, int rowCount, int rowLength,
               bool braces);
