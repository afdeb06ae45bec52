#pragma once
// The process-wide instance registry of the host wrapper: pairs of (wrapper,
// the plug-in's AEffect record), by which the plug-in's audio-master callback
// finds the wrapper of the record it is called with.
//
// The registry is written on the main thread (an instance is added once its
// plug-in object exists and removed when it is uninitialised) and read by the
// callback on any thread, the real-time thread included. Its storage is a
// fixed array of atomic slots that is never reallocated or freed, so a reader
// never sees freed memory; a removed entry leaves a free slot that the next
// instance takes, and the other entries stay where they are. Lookups take no
// lock and allocate nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>

class ZODIRWrapperParameters;
struct AEffect;

class StaticHandler2 {
public:
    // More live instances than this are not registered (their callback
    // requests are answered 0).
    static constexpr std::size_t kCapacity = 4096;

    // [main] Adds the pair; false when either is null, the wrapper is already
    // registered or every slot is taken.
    static bool add(ZODIRWrapperParameters* wrapper, AEffect* effect);
    // [main] Removes the wrapper's entry; false when it has none.
    static bool remove(const ZODIRWrapperParameters* wrapper);
    // [any] The wrapper registered with this record, or null.
    static ZODIRWrapperParameters* find(const AEffect* effect);
    // [any] True when the wrapper has an entry.
    static bool contains(const ZODIRWrapperParameters* wrapper);
    // [any] Number of live entries.
    static std::int64_t count() { return instancecounter2.load(std::memory_order_acquire); }

private:
    static std::atomic<std::int64_t> instancecounter2;
    // Entry i of both arrays belongs to one instance; a free slot holds null
    // in both.
    static std::atomic<ZODIRWrapperParameters*> classlist2[kCapacity];
    static std::atomic<AEffect*> identlist2[kCapacity];
    // One more than the highest slot taken: lookups scan only this far.
    static std::atomic<std::size_t> slotsInUse;
};
