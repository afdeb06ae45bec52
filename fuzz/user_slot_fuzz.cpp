// Preset and user-slot records and attribute pair lists. A record that ends
// early leaves the slot as it was; an accepted one has every value within
// range, the mode 0 to 22 and no negative choice.
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>

using fuzzsupport::require;

namespace {

bool inUnit(float v) {
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);

    // Records one after the other, as a section holds them.
    ZM_SLM_SPECIAL slot;
    slot.type = 7;
    slot.setAttribute(2, 3);
    for (int i = 0; i < 20; ++i) {
        const ZM_SLM_SPECIAL before = slot;
        if (!slot.readSlm(chunk)) {
            require(slot == before, "a record that ends early changes nothing");
            break;
        }
        for (const ZMParamMotion& m : slot.motions) {
            require(inUnit(m.startValue) && inUnit(m.endValue) && inUnit(m.motionParam1) && inUnit(m.motionParam2),
                    "motion values are within 0 to 1");
            require(m.mode >= kMotionStatic && m.mode <= kMotionSteppedRandom, "motion modes are 0 to 22");
        }
        for (const auto& choice : slot.attributes)
            if (choice)
                require(*choice >= 0, "attribute choices are not negative");
        // What is read writes back and reads to the same record.
        const auto words = fuzzsupport::writtenWords([&](ZMChunk& c) { slot.writeSlm(c); });
        ZMChunk again;
        again.adoptBlock(new std::uint32_t[words.size()], static_cast<std::uint32_t>(words.size()));
        std::copy(words.begin(), words.end(), again.getWords());
        ZM_SLM_SPECIAL copy;
        require(copy.readSlm(again) && again.wordsLeft() == 0, "a written record reads whole");
        require(fuzzsupport::writtenWords([&](ZMChunk& c) { copy.writeSlm(c); }) == words,
                "a record read back writes the same words");
    }

    // The rest as a pair list.
    chunk.clearOverrun();
    ZMPairVec pairs{{0, 1}, {1, 2}, {4, 0}};
    const ZMPairVec before = pairs;
    if (!readPairVec(chunk, pairs))
        require(pairs == before, "a pair list that ends early changes nothing");
    require(pairs.size() == before.size(), "a pair list never grows");
    return 0;
}
