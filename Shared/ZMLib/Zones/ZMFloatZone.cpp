/*
 * Keeps a ZMFloatZoneHandler's float tables in step with its zone list. Each key setter of a
 * ZMFloatZone reports to its owner, which asks for the edit handshake, and the rebuild itself runs
 * from editEnded when the outermost edit ends.
 */
#include "Shared/ZMLib/Zones/ZMFloatZone.h"

#include <algorithm>

void ZMFloatZone::setHiLoKey(int low, int high) {
    ZMZone::setHiLoKey(low, high);
    owner->zoneKeysChanged(this);
}

void ZMFloatZone::setHi(int high) {
    ZMZone::setHi(high);
    owner->zoneKeysChanged(this);
}

void ZMFloatZone::setLo(int low) {
    ZMZone::setLo(low);
    owner->zoneKeysChanged(this);
}

ZMFloatZoneHandler::ZMFloatZoneHandler(ZMSystemInfo* info, unsigned long initLayer, bool unregistered)
    : ZMZoneHandler(info, initLayer, unregistered) {}

// The outer edit makes the base clean-up's own edit a nested one, so deletions and a stale rebuild
// share one wait and one rebuild. ready() is asked only after the lock was seen clear.
bool ZMFloatZoneHandler::tryCleanUp() {
    Edit edit(*this);
    const bool result = ZMZoneHandler::tryCleanUp();
    if (stale && !isAudioLocked())
        edit.ready();
    return result;
}

ZMZone* ZMFloatZoneHandler::createZone(int /*type*/) {
    return new ZMFloatZone(this);
}

int ZMFloatZoneHandler::getViewOffset(int zoneIndex) const {
    return zoneIndex == viewOffset ? 1 : 0;
}

int ZMFloatZoneHandler::getStateOffset() const {
    return stateOffset < 0 ? 0 : stateOffset;
}

unsigned long ZMFloatZoneHandler::getZoneIdxForKey(unsigned long key) const {
    if (key >= static_cast<unsigned long>(kTableSize) || isEditing())
        return 0;
    return static_cast<unsigned long>(keyZoneMap[key]);
}

// When the wait is refused, the old tables stay and stale stays set until a later action's wait
// succeeds.
void ZMFloatZoneHandler::update() {
    Edit edit(*this);
    if (!edit.ready())
        stale = true;
}

void ZMFloatZoneHandler::zoneKeysChanged(const ZMZone* zone) {
    if (holds(zone))
        update();
}

void ZMFloatZoneHandler::editEnded() {
    rebuild();
    stale = false;
}

void ZMFloatZoneHandler::rebuild() {
    // Example: zones 0..10 then 5..20 map keys 0 to 4 to 1 and keys 5 to 20 to 2; every other key
    // maps to 0.
    std::fill(std::begin(keyZoneMap), std::end(keyZoneMap), 0.0f);
    const std::size_t count = std::min<std::size_t>(zones.size(), kTableSize);
    for (std::size_t i = 0; i < count; ++i) {
        const int low = zones[i]->getLo();
        const int high = zones[i]->getHi();
        zoneLows[i] = static_cast<float>(low);
        zoneHighs[i] = static_cast<float>(high);
        if (low > high)
            continue;
        const int first = std::max(low, 0);
        const int last = std::min(high, kTableSize - 1);
        for (int k = first; k <= last; ++k)
            keyZoneMap[k] = static_cast<float>(i + 1);
    }
    zoneCount = static_cast<float>(count);
}
