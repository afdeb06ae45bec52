/*
 * Appends floats, reserving room for 16 at first and doubling the capacity each time it fills.
 */
#include "Shared/ZMLib/Grid/ZMMorphChunk.h"

void ZMMorphChunk::addValue(float value) {
    if (values.size() == values.capacity())
        values.reserve(values.empty() ? 16 : values.capacity() * 2);
    values.push_back(value);
}
