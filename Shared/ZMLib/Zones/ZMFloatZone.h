#pragma once
// A zone handler that also publishes its list as plain float tables: the low
// and high key of each zone, a map from each of the 128 keys to the 1-based
// index of the zone covering it (0 for none; a later zone wins where zones
// overlap) and the zone count. Its zones are ZMFloatZone objects, which
// rebuild their handler's tables whenever their keys change.
//
// Only the first 128 list entries and the keys 0 to 127 enter the tables,
// and zoneCount is at most 128, so nothing is written outside them whatever
// the zones hold.
//
// Threads: the tables are rebuilt once at the end of each action on the
// list, inside its edit handshake (editing raised, the audio lock seen
// clear), so a reader on the audio thread reads the tables, like the list,
// only with the audio lock raised and editing clear. An action whose wait
// fails marks the tables stale when it changed keys; the next action or
// tryCleanUp rebuilds them.
#include "Shared/ZMLib/Zones/ZMZoneHandler.h"

class ZMFloatZoneHandler;

class ZMFloatZone : public ZMZone {
public:
    explicit ZMFloatZone(ZMFloatZoneHandler* owner) : owner(owner) {}

    // [main] As a plain zone (no clamping); then, when the zone is in its
    // owner's list, the owner's tables are rebuilt (at the end of the action
    // under way, or after a wait of its own). A zone not yet added changes
    // its keys without any wait.
    void setHiLoKey(int low, int high) override;
    void setHi(int high) override;
    void setLo(int low) override;

    ZMFloatZoneHandler* const owner;
};

class ZMFloatZoneHandler : public ZMZoneHandler {
public:
    static constexpr int kTableSize = 128;

    // [main] Tables zeroed, both offsets 0.
    ZMFloatZoneHandler(ZMSystemInfo* info, unsigned long initLayer, bool unregistered);
    ~ZMFloatZoneHandler() override = default;

    // [main] Rebuilds after deleting zones, or when the tables are stale and
    // the audio lock is clear (a held lock is not waited for here: the next
    // idle tick tries again).
    bool tryCleanUp() override;
    // [main] A new ZMFloatZone owned by the caller; the type is ignored.
    ZMZone* createZone(int type) override;
    // [main] 1 for the zone index equal to viewOffset, else 0.
    int getViewOffset(int zoneIndex) const override;
    // [main] stateOffset, 0 when negative.
    int getStateOffset() const override;
    void setStateOffset(int offset) override { stateOffset = offset; }
    // [audio, main] keyZoneMap[key] as an integer: the 1-based index of the
    // covering zone, 0 for none, for a key outside 0 to 127, or while editing.
    unsigned long getZoneIdxForKey(unsigned long key) const override;

    // [main] Rebuilds the tables under the edit handshake (at the end of the
    // action under way when called inside one).
    void update();
    // [main] Called by a zone of this handler after its keys changed.
    void zoneKeysChanged(const ZMZone* zone);
    // [any] Whether the last rebuild could not run.
    bool tablesStale() const { return stale; }

    float zoneLows[kTableSize] = {};
    float zoneHighs[kTableSize] = {};
    float keyZoneMap[kTableSize] = {};
    float zoneCount = 0.0f;
    int viewOffset = 0;
    int stateOffset = 0;

protected:
    // Every action whose wait succeeded ends with a rebuild.
    void editEnded() override;

private:
    void rebuild();

    bool stale = false;
};
