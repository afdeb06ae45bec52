/*
 * Reads and writes a zone as seven field words followed by the sample's own block; the fields are
 * applied only after the sample accepted its part.
 */
#include "Shared/ZMLib/Sampler/ZMSampleZone.h"

#include <cmath>

ZMSampleZone::ZMSampleZone(int low, int high) : lowKey(low), highKey(high), rootKey(low) {
    classNumber = 2;
}

int ZMSampleZone::read(ZMChunk& chunk, bool skip) {
    chunk.clearOverrun();
    std::int32_t fields[6];
    for (std::int32_t& f : fields)
        f = chunk.getInt();
    const float readTune = chunk.getFloat();
    // A cut field block is refused before the sample's block is touched.
    if (chunk.hasOverrun())
        return ZMSampleData::kReadDamaged;
    const int result = sample.read(chunk, skip);
    if (result == ZMSampleData::kReadDamaged || skip)
        return result;
    lowKey = fields[0];
    highKey = fields[1];
    lowVelocity = fields[2];
    highVelocity = fields[3];
    rootKey = fields[4];
    spare = fields[5];
    // A tune that is NaN or infinite reads as 0.
    tune = std::isfinite(readTune) ? readTune : 0.0f;
    return result;
}

void ZMSampleZone::write(ZMChunk& chunk) {
    chunk.addInt(lowKey);
    chunk.addInt(highKey);
    chunk.addInt(lowVelocity);
    chunk.addInt(highVelocity);
    chunk.addInt(rootKey);
    chunk.addInt(spare);
    chunk.addFloat(tune);
    sample.write(chunk);
}
