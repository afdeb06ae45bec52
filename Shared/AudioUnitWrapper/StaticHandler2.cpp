/*
 * Keeps the wrapper and record pairs in two parallel atomic arrays. add claims the first free
 * wrapper slot by compare-exchange and then publishes the record. remove clears the record before
 * the wrapper. find matches on the record and checks it again after reading the wrapper.
 * slotsInUse bounds every scan.
 */
#include "Shared/AudioUnitWrapper/StaticHandler2.h"

// constinit zero-fills these at compile time, so they are ready before any dynamic initialiser can
// trigger a callback.
constinit std::atomic<std::int64_t> StaticHandler2::instancecounter2{0};
constinit std::atomic<ZODIRWrapperParameters*> StaticHandler2::classlist2[kCapacity] = {};
constinit std::atomic<AEffect*> StaticHandler2::identlist2[kCapacity] = {};
constinit std::atomic<std::size_t> StaticHandler2::slotsInUse{0};

bool StaticHandler2::add(ZODIRWrapperParameters* wrapper, AEffect* effect) {
    if (!wrapper || !effect || contains(wrapper))
        return false;
    for (std::size_t i = 0; i < kCapacity; ++i) {
        ZODIRWrapperParameters* expected = nullptr;
        if (!classlist2[i].compare_exchange_strong(expected, wrapper, std::memory_order_acq_rel))
            continue;
        // The wrapper is in place before the record becomes visible, so a
        // reader that matches the record finds its wrapper.
        identlist2[i].store(effect, std::memory_order_release);
        std::size_t used = slotsInUse.load(std::memory_order_relaxed);
        // Raises slotsInUse to i + 1 only when it is lower; a slot below the current top leaves it
        // unchanged. The loop retries when the value changed meanwhile.
        while (used < i + 1 && !slotsInUse.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
        }
        instancecounter2.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }
    return false;
}

bool StaticHandler2::remove(const ZODIRWrapperParameters* wrapper) {
    if (!wrapper)
        return false;
    const std::size_t used = slotsInUse.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        if (classlist2[i].load(std::memory_order_acquire) != wrapper)
            continue;
        // The record goes first: from here on no reader matches it.
        identlist2[i].store(nullptr, std::memory_order_release);
        classlist2[i].store(nullptr, std::memory_order_release);
        // Free slots at the top need no more scanning.
        std::size_t top = used;
        // Example: slots 0 to 2 are taken (used 3) and slot 1 is already free; removing slot 2
        // drops the top to 1. Removing slot 1 instead keeps 3.
        while (top > 0 && !classlist2[top - 1].load(std::memory_order_acquire))
            --top;
        slotsInUse.store(top, std::memory_order_release);
        instancecounter2.fetch_sub(1, std::memory_order_acq_rel);
        return true;
    }
    return false;
}

ZODIRWrapperParameters* StaticHandler2::find(const AEffect* effect) {
    if (!effect)
        return nullptr;
    const std::size_t used = slotsInUse.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        if (identlist2[i].load(std::memory_order_acquire) != effect)
            continue;
        ZODIRWrapperParameters* wrapper = classlist2[i].load(std::memory_order_acquire);
        // The slot may have been emptied (and even taken again) meanwhile.
        if (wrapper && identlist2[i].load(std::memory_order_acquire) == effect)
            return wrapper;
    }
    return nullptr;
}

// Scans only up to slotsInUse; free slots hold null, which never equals the non-null wrapper.
bool StaticHandler2::contains(const ZODIRWrapperParameters* wrapper) {
    if (!wrapper)
        return false;
    const std::size_t used = slotsInUse.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i)
        if (classlist2[i].load(std::memory_order_acquire) == wrapper)
            return true;
    return false;
}
