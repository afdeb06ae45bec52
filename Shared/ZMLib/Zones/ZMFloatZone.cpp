#include "Shared/ZMLib/Zones/ZMFloatZone.h"

#include <algorithm>

void ZMFloatZone::setHiLoKey(int low, int high) {
    ZMZone::setHiLoKey(low, high);
    owner->update();
}

void ZMFloatZone::setHi(int high) {
    ZMZone::setHi(high);
    owner->update();
}

void ZMFloatZone::setLo(int low) {
    ZMZone::setLo(low);
    owner->update();
}

ZMFloatZoneHandler::ZMFloatZoneHandler(ZMSystemInfo* info, unsigned long initLayer, bool unregistered)
    : ZMZoneHandler(info, initLayer, unregistered) {}

bool ZMFloatZoneHandler::addZone(ZMZone* zone) {
    const bool added = ZMZoneHandler::addZone(zone);
    update();
    return added;
}

void ZMFloatZoneHandler::remZone(ZMZone* zone) {
    ZMZoneHandler::remZone(zone);
    update();
}

void ZMFloatZoneHandler::clearZones(bool deferred) {
    ZMZoneHandler::clearZones(deferred);
    update();
}

bool ZMFloatZoneHandler::tryCleanUp() {
    const std::size_t before = zones.size();
    const bool result = ZMZoneHandler::tryCleanUp();
    if (stale || zones.size() != before)
        update();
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

void ZMFloatZoneHandler::update() {
    if (!beginEdit()) {
        stale = true;
        return;
    }
    rebuild();
    stale = false;
    endEdit();
}

void ZMFloatZoneHandler::rebuild() {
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
