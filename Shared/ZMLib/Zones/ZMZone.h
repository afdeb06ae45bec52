#pragma once
// A key zone: a contiguous range of MIDI keys, low to high, both inclusive,
// with the listeners that follow its keys.
//
// Threads: keys are set on the main thread and read by a player on the audio
// thread, so they are relaxed atomics; inUse is set and cleared by the player
// (only while it holds its handler's audio lock), removed by the handler on
// the main thread. Nothing here keeps the low key at or below the high key
// or inside 0 to 127.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ZMZone;

class ZMZoneListener {
public:
    virtual ~ZMZoneListener() = default;
    // [main] After each key change of the zone.
    virtual void zoneChanged(ZMZone* zone) = 0;
};

// The listener list of a zone; it does not own its listeners.
class ZMZoneInformer {
public:
    virtual ~ZMZoneInformer() = default;
    // [main] Appends; the same listener may be added twice.
    virtual void addZoneListener(ZMZoneListener* listener);
    // [main] Removes the first entry equal to the pointer, if any.
    virtual void removeZoneListener(ZMZoneListener* listener);
    // [main]
    virtual bool hasZoneListener(const ZMZoneListener* listener) const;

protected:
    // [main] Calls zoneChanged(zone) on every listener, in insertion order.
    void notifyZoneListeners(ZMZone* zone);

    std::vector<ZMZoneListener*> listeners;
};

class ZMZone : public ZMChunkableClass, public ZMZoneInformer {
public:
    // Results of read().
    static constexpr int kReadOk = 1;
    static constexpr int kReadBadVersion = 4;
    // Words of a zone block: version 0, low key, high key.
    static constexpr std::uint32_t kBlockWords = 3;

    ZMZone() = default;
    ~ZMZone() override = default;
    ZMZone(const ZMZone&) = delete;
    ZMZone& operator=(const ZMZone&) = delete;

    // [main] Stores the high key, then the low key, then notifies once.
    virtual void setHiLoKey(int low, int high);
    // [main] Stores the key and notifies.
    virtual void setHi(int high);
    virtual void setLo(int low);
    // [any] 0 for a plain zone.
    virtual int getType() const { return 0; }
    // [main] Does nothing here.
    virtual void setType(int /*type*/, bool /*notify*/) {}

    // [any]
    int getLo() const { return lowKey.load(std::memory_order_relaxed); }
    int getHi() const { return highKey.load(std::memory_order_relaxed); }
    // [any] Whether the key lies in low ... high.
    bool covers(int key) const { return getLo() <= key && getHi() >= key; }

    // [main] Version word 0 or kReadBadVersion (nothing further read). Sets the
    // keys to 0 and 127 directly, then applies the stored ones through setLo
    // and setHi, so that a derived zone's rules and the listeners run. With
    // skip the two key words are consumed and dropped.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] The three words of the block.
    void write(ZMChunk& chunk) override;

    std::atomic<int> lowKey{0};
    std::atomic<int> highKey{0};
    // Set by the player while it plays the zone: the zone is then deleted only
    // later, by the handler's clean-up.
    std::atomic<std::uint8_t> inUse{0};
    // Removed from its handler but not yet deleted: invisible to lookups.
    std::atomic<std::uint8_t> removed{0};
};
