#pragma once
// A growable list of floats that carries a table's values between a stored
// table block and a live table (ZMTable::writeMorphChunk and readMorphChunk).
// Main thread only.
#include <cstddef>
#include <vector>

class ZMMorphChunk {
public:
    // [main] Appends one value; the capacity doubles when it is full.
    void addValue(float value);
    // [main]
    std::size_t getNumValues() const { return values.size(); }
    float getValue(std::size_t i) const { return values[i]; }
    void clear() { values.clear(); }

    std::vector<float> values;
};
