// The engine's section of the state chunk (also the body of preset files
// and MIDI program slots), version 9:
//   int version;
//   six step lists, Slice, Loop, FX2, Envelope, Filter, FX1 (22 words each);
//   13 floats: the random settings;
//   6 ints: the lane order (from version 8);
//   6 floats: the lane mixes, host parameters 10 to 15 (from version 9);
//   float: the tempo mode;
//   20 user slots: U1 of Loop, Envelope, Filter, FX1, FX2, then U2 ...
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngineScratch.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr float kDefaultMix = 1.0f;
constexpr float kDefaultTempoMode = 1.0f;

float defaultRandomSetting(int index) {
    return index == ZMGridwarpEngine::kFirstTrackRandomSetting + ZMGridwarpEngine::kLoop ? 3.0f : 0.0f;
}

bool isPermutation(const int (&order)[ZMGridwarpEngine::kNumLanes]) {
    bool seen[ZMGridwarpEngine::kNumLanes] = {};
    for (int lane : order) {
        if (lane < 0 || lane >= ZMGridwarpEngine::kNumLanes || seen[lane])
            return false;
        seen[lane] = true;
    }
    return true;
}

}  // namespace

ZMGridwarpEngine::SectionScratch::SectionScratch(QXSystemInfo& info)
    : lists{ZMListLine(&info), ZMListLine(&info), ZMListLine(&info),
            ZMListLine(&info), ZMListLine(&info), ZMListLine(&info)},
      random{},
      order{},
      orderValid(false),
      mixes{},
      tempo(kDefaultTempoMode),
      tempoDropped(false),
      slots{} {
    for (ZMListLine& list : lists) {
        list.init(kStepsPerBar, 1);
        list.sizeLocked = true;
    }
}

void ZMGridwarpEngine::write(ZMChunk& chunk) {
    chunk.addInt(kSectionVersion);
    for (int lane : kSectionListOrder)
        stepLists[lane].write(chunk);
    for (const std::atomic<float>& setting : randomSettings)
        chunk.addFloat(setting.load(std::memory_order_relaxed));
    int order[kNumLanes];
    getLaneOrder(order);
    for (int lane : order)
        chunk.addInt(lane);
    for (int lane = 0; lane < kNumLanes; ++lane)
        chunk.addFloat(laneMixForSection(lane));
    chunk.addFloat(tempoMode);
    for (int slot = 0; slot < kNumUserSlots; ++slot)
        for (int lane = 0; lane < kNumSlotLanes; ++lane)
            getUserSlot(lane, slot)->writeSlm(chunk);
}

int ZMGridwarpEngine::read(ZMChunk& chunk, bool unused, bool fromMidiProgram) {
    (void)unused;
    const int result = readSection(chunk, fromMidiProgram);
    if (result == kReadOk)
        applySection();
    return result;
}

int ZMGridwarpEngine::readSection(ZMChunk& chunk, bool fromMidiProgram) {
    SectionScratch& s = *scratch;
    const int version = chunk.getInt();
    if (chunk.hasOverrun())
        return kReadFailed;
    if (version < kOldestSectionVersion)
        return kReadTooOld;

    // Everything into the scratch first.
    for (int lane : kSectionListOrder) {
        ZMListLine& list = s.lists[lane];
        // A stored list of another size fills the overlap only; the other
        // cells keep the values they have now.
        for (unsigned long column = 0; column < kStepsPerBar; ++column)
            list.setValue(0, column, stepLists[lane].getValue(0, column));
        if (list.read(chunk, false) != ZMListLine::kReadOk)
            return kReadFailed;
    }
    for (int k = 0; k < kNumRandomSettings; ++k) {
        const float value = chunk.getFloat();
        s.random[k] = std::isfinite(value) ? value : defaultRandomSetting(k);
    }
    s.orderValid = false;
    if (version >= 8) {
        for (int& lane : s.order)
            lane = chunk.getInt();
        s.orderValid = isPermutation(s.order);
    }
    for (float& mix : s.mixes) {
        mix = kDefaultMix;
        if (version >= 9) {
            const float value = chunk.getFloat();
            if (std::isfinite(value))
                mix = std::clamp(value, 0.0f, 1.0f);
        }
    }
    // The tempo word is read even when it is dropped, so that the slots
    // follow in place.
    const float tempo = chunk.getFloat();
    s.tempo = std::isfinite(tempo) ? tempo : kDefaultTempoMode;
    s.tempoDropped = fromMidiProgram && client && client->midiIgnoresTempo();
    for (int i = 0; i < SectionScratch::kNumSlots; ++i) {
        s.slots[i] = getUserSlot(i % kNumSlotLanes, i / kNumSlotLanes)->sharedCopy();
        if (!s.slots[i].readSlm(chunk))
            return kReadFailed;
    }
    if (chunk.hasOverrun())
        return kReadFailed;
    return kReadOk;
}

void ZMGridwarpEngine::applySection() {
    const SectionScratch& s = *scratch;
    for (int lane = 0; lane < kNumLanes; ++lane)
        for (unsigned long column = 0; column < kStepsPerBar; ++column)
            stepLists[lane].setValue(0, column, s.lists[lane].getValue(0, column));
    for (int k = 0; k < kNumRandomSettings; ++k)
        randomSettings[k].store(s.random[k], std::memory_order_relaxed);
    if (s.orderValid)
        setLaneOrder(s.order);
    for (int lane = 0; lane < kNumLanes; ++lane)
        applyLaneMix(lane, s.mixes[lane]);
    if (!s.tempoDropped)
        setTempoMode(s.tempo);
    for (int i = 0; i < SectionScratch::kNumSlots; ++i)
        getUserSlot(i % kNumSlotLanes, i / kNumSlotLanes)->assignShared(s.slots[i]);
}

void ZMGridwarpEngine::applyLaneMix(int lane, float mix) {
    if (client) {
        client->setLaneMix(lane, mix);
        return;
    }
    laneMixers[lane].setMix(mix);
}

float ZMGridwarpEngine::laneMixForSection(int lane) const {
    if (client)
        return client->getLaneMix(lane);
    return laneMixers[lane].getMix();
}
