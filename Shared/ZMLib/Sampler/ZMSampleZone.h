#pragma once
// One zone of a multi-sample instrument: a sample mapped onto an inclusive
// range of MIDI keys and velocities, with a root key and a tune value.
//
// Chunk block (32-bit words, no tag): low key, high key, low velocity, high
// velocity, root key, spare, tune (float), then the sample's block.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <cstdint>

class ZMSampleZone : public ZMAligned, public ZMChunkableClass {
public:
    // Words of the fields before the sample block.
    static constexpr std::uint32_t kFieldWords = 7;
    // The shortest block: the fields and a legacy sample block of length 0.
    static constexpr std::uint32_t kMinimumWords = kFieldWords + 5;

    // [main] Keys low to high, velocities 0 to 127, root key low.
    ZMSampleZone(int low, int high);
    // [main] Releases the sample (waits for its player).
    ~ZMSampleZone() override = default;
    ZMSampleZone(const ZMSampleZone&) = delete;
    ZMSampleZone& operator=(const ZMSampleZone&) = delete;

    // [main] Reads the fields and the sample block; the sample's result
    // (ZMSampleData::kReadOk, kReadMissingFile, kReadDamaged; a cut field block
    // is kReadDamaged). With skip nothing but the sample's ready flag changes.
    int read(ZMChunk& chunk, bool skip) override;
    // [main]
    void write(ZMChunk& chunk) override;

    // [any] True when the zone covers the key (and the velocity).
    bool coversKey(int key) const { return lowKey <= key && key <= highKey; }
    bool covers(int key, int velocity) const {
        return coversKey(key) && lowVelocity <= velocity && velocity <= highVelocity;
    }

    ZMSampleData sample;
    std::int32_t lowKey;
    std::int32_t highKey;
    std::int32_t lowVelocity = 0;
    std::int32_t highVelocity = 127;
    std::int32_t rootKey;
    std::int32_t spare = 0;
    float tune = 0.0f;
    std::uint8_t selected = 0;
};
