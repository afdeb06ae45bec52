/*
 * Implements a zone's listener list, its key setters and its three-word save block. Each setter
 * stores with relaxed atomics, then calls every listener on the calling thread.
 */
#include "Shared/ZMLib/Zones/ZMZone.h"

#include <algorithm>

void ZMZoneInformer::addZoneListener(ZMZoneListener* listener) {
    listeners.push_back(listener);
}

void ZMZoneInformer::removeZoneListener(ZMZoneListener* listener) {
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

bool ZMZoneInformer::hasZoneListener(const ZMZoneListener* listener) const {
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void ZMZoneInformer::notifyZoneListeners(ZMZone* zone) {
    for (ZMZoneListener* listener : listeners)
        listener->zoneChanged(zone);
}

// High is stored before low, so a reader between the two stores may see the new high with the old
// low.
void ZMZone::setHiLoKey(int low, int high) {
    highKey.store(high, std::memory_order_relaxed);
    lowKey.store(low, std::memory_order_relaxed);
    notifyZoneListeners(this);
}

void ZMZone::setHi(int high) {
    highKey.store(high, std::memory_order_relaxed);
    notifyZoneListeners(this);
}

void ZMZone::setLo(int low) {
    lowKey.store(low, std::memory_order_relaxed);
    notifyZoneListeners(this);
}

// Both key words are read before skip is checked, so a skipped block is consumed whole. The reset
// to 0..127 lets setLo and setHi start from a known full range.
int ZMZone::read(ZMChunk& chunk, bool skip) {
    if (chunk.getInt() != 0)
        return kReadBadVersion;
    const int low = chunk.getInt();
    const int high = chunk.getInt();
    if (skip)
        return kReadOk;
    lowKey.store(0, std::memory_order_relaxed);
    highKey.store(127, std::memory_order_relaxed);
    setLo(low);
    setHi(high);
    return kReadOk;
}

void ZMZone::write(ZMChunk& chunk) {
    chunk.addInt(0);
    chunk.addInt(getLo());
    chunk.addInt(getHi());
}
