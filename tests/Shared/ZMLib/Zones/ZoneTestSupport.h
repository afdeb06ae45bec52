#pragma once
// What the zone tests share: zones made from key pairs, the live keys of a
// handler, saved blocks, and a stand-in for the audio-lock wait that counts
// its steps instead of sleeping.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Zones/ZMZoneHandler.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zonetest {

using Keys = std::vector<std::pair<int, int>>;

// Adds one zone per pair, in the order given.
inline void addZones(ZMZoneHandler& handler, const Keys& keys) {
    for (auto [low, high] : keys) {
        ZMZone* zone = handler.createZone(0);
        zone->setHiLoKey(low, high);
        if (!handler.addZone(zone))
            delete zone;
    }
}

// Keys of every entry of the list, removed ones included.
inline Keys allKeys(ZMZoneHandler& handler) {
    Keys keys;
    for (ZMZone* zone : *handler.getZones())
        keys.emplace_back(zone->getLo(), zone->getHi());
    return keys;
}

// Keys of the live zones, in list order.
inline Keys liveKeys(const ZMZoneHandler& handler) {
    Keys keys;
    for (unsigned long i = 0; const ZMZone* zone = handler.IndexToZone(i); ++i)
        keys.emplace_back(zone->getLo(), zone->getHi());
    return keys;
}

// The words the handler writes, by the two-pass write.
inline std::vector<std::uint32_t> blockOf(ZMZoneHandler& handler) {
    ZMChunk chunk;
    chunk.beginCountPass();
    handler.write(chunk);
    if (!chunk.beginWritePass())
        return {};
    chunk.setCursor(0);
    handler.write(chunk);
    return {chunk.getWords(), chunk.getWords() + chunk.getBlockWords()};
}

// A chunk holding a copy of the words, cursor 0.
inline void fill(ZMChunk& chunk, const std::vector<std::uint32_t>& words) {
    chunk.assignCopy(words.data(), words.size() * 4);
}

// While alive, the audio-lock wait counts its steps and, when told, runs an
// action at each step (a test that lets go of the lock after n waits).
class CountingWait {
public:
    CountingWait() : previous_(ZMZoneHandler::waitStep) {
        counted_ = 0;
        action_ = nullptr;
        ZMZoneHandler::waitStep = &step;
    }
    ~CountingWait() {
        ZMZoneHandler::waitStep = previous_;
        action_ = nullptr;
    }
    CountingWait(const CountingWait&) = delete;
    CountingWait& operator=(const CountingWait&) = delete;

    int waits() const { return counted_; }
    void onStep(std::function<void(int)> action) { action_ = std::move(action); }

private:
    static void step() {
        ++counted_;
        if (action_)
            action_(counted_);
    }
    static inline int counted_ = 0;
    static inline std::function<void(int)> action_;
    ZMZoneHandler::WaitStep previous_;
};

}  // namespace zonetest
