#pragma once
// The face of a zone list that views and players use: an ordered, owned list
// of key zones for one instrument layer, read by a player on the audio thread
// and edited on the main thread.
//
// Threads: the player raises the audio lock (setAudioLock(true)) before it
// reads the list (getZones, keyToZone, IndexToZone, getZoneIdxForKey and the
// zones' keys), marks a zone inUse while it plays it (only while it holds the
// lock), and clears the lock afterwards. Every change of the list happens on
// the main thread between raising and clearing the handler's editing flag,
// after the audio lock was seen clear; while editing is raised the lookups
// answer nothing. No mutex is used.
#include <atomic>
#include <cstdint>
#include <vector>

class ZMChunk;
class ZMChunkableClass;
class ZMSystemInfo;
class ZMZone;

class ZMZoneHandlerInterface {
public:
    virtual ~ZMZoneHandlerInterface() = default;

    // [main] The handler as a saved class.
    virtual ZMChunkableClass* getChunkInterface() = 0;
    // [main] Takes ownership on success; false when the audio lock did not
    // clear (the caller keeps the zone).
    virtual bool addZone(ZMZone* zone) = 0;
    // [main] Deletes the zone now or, while it may be read, later.
    virtual void remZone(ZMZone* zone) = 0;
    virtual void clearZones(bool deferred) = 0;
    // [main] Deletes a zone that is in no list.
    virtual void deleteZone(ZMZone* zone) = 0;
    // [main] 1 on success, 3 for a damaged block (nothing added).
    virtual int read(ZMChunk& chunk, bool skip) = 0;
    virtual void write(ZMChunk& chunk) = 0;
    // [main] A new zone, owned by the caller.
    virtual ZMZone* createZone(int type) = 0;
    // [main]
    virtual const char* getTypeString(int type) = 0;
    // [audio, main] The first live zone covering the key; null while editing.
    virtual ZMZone* keyToZone(int key) const = 0;
    // [audio, main] The zone list, or an empty one while editing.
    virtual std::vector<ZMZone*>* getZones() = 0;
    // [main] Whether a new zone may start at the key, and in maxHigh the
    // highest key it may reach.
    virtual bool getPossibleRange(int key, int& maxHigh) const = 0;
    // [main] Deletes queued zones no longer in use; on every idle tick.
    virtual bool tryCleanUp() = 0;
    // [main] Waits up to a second for the audio lock to clear.
    virtual bool checkAudioLock() const = 0;
    // [any]
    virtual bool isAudioLocked() const = 0;
    // [main] Counts zones waiting for deletion too.
    virtual unsigned long getNumZones() const = 0;
    // [audio] Raised around every read of the list.
    virtual void setAudioLock(bool locked) = 0;
    // [main]
    virtual void keyClicked(int key) = 0;
    // [main] Picture-row choices of the zone view.
    virtual int getViewOffset(int zoneIndex) const = 0;
    virtual int getStateOffset() const = 0;
    virtual void setStateOffset(int /*offset*/) {}
    // [audio, main] The i-th live zone; null while editing.
    virtual ZMZone* IndexToZone(unsigned long i) const = 0;
    // [main] Index among the live zones; -1 when absent or while editing.
    virtual long zoneToIndex(ZMZone* zone) const = 0;
    // [audio, main] 1-based index of the zone covering the key, 0 for none;
    // all bits set where the handler keeps no key map.
    virtual unsigned long getZoneIdxForKey(unsigned long /*key*/) const { return static_cast<unsigned long>(-1); }
    // [main]
    virtual long getRedrawIdent() { return 0; }
    // [main] Copy and paste through the process-wide source.
    virtual void copy() = 0;
    virtual void paste() = 0;
    // [main] A random layout of contiguous runs on keys 0 ... keyCount - 1.
    virtual void randomize(unsigned long keyCount) = 0;
    // [main] Do nothing here.
    virtual void setMax(unsigned long /*max*/) {}
    virtual void copyDimensional(unsigned long /*from*/, unsigned long /*to*/) {}
    virtual void pasteDimensional(unsigned long /*from*/, unsigned long /*to*/) {}
    virtual void doDimensionalCopy(unsigned long /*from*/, unsigned long /*to*/) {}
    virtual void doDimensionalPaste(unsigned long /*from*/, unsigned long /*to*/) {}

    // Raised by an owner that wants the views redrawn; a view clears it.
    std::atomic<std::uint8_t> redrawRequest{0};
    ZMSystemInfo* systemInfo = nullptr;
};
