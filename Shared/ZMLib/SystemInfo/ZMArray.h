#pragma once
// Growable buffer of plain values, optionally 16-byte aligned and optionally
// registered with a memory manager (fill value 0) so that it is cleared with
// every other DSP state. Built empty; its owner calls alloc before use.
//
// Threads: alloc and resize run on the main thread, or on the audio thread
// where a buffer has to grow (host block growth, longer steps). Element
// access from any thread that owns the buffer's use.
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

template <typename T>
class ZMArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                  "ZMArray holds plain values only");

public:
    explicit ZMArray(ZMMemoryManager* manager = nullptr, bool registerBuffer = false, bool aligned = false)
        : memoryManager(manager),
          registerBuffer(registerBuffer),
          aligned(aligned) {}
    ~ZMArray() { release(); }
    ZMArray(const ZMArray&) = delete;
    ZMArray& operator=(const ZMArray&) = delete;

    // Drops the old buffer, allocates n zeroed elements and registers them.
    // False when the allocation failed; the array is then empty. n = 0 leaves
    // it empty.
    bool alloc(unsigned long n) {
        release();
        if (n == 0)
            return true;
        T* fresh = allocate(n);
        if (!fresh)
            return false;
        std::memset(static_cast<void*>(fresh), 0, n * sizeof(T));
        adopt(fresh, n);
        return true;
    }

    // n within the capacity only sets the size (contents and buffer kept);
    // a larger n moves the old capacity's elements into a new buffer with a
    // zeroed tail. Never shrinks a buffer. False when growing failed; the
    // array is then unchanged.
    bool resize(unsigned long n) {
        if (capacityCount == 0)
            return alloc(n);
        if (n <= capacityCount) {
            sizeCount = n;
            return true;
        }
        T* fresh = allocate(n);
        if (!fresh)
            return false;
        std::memcpy(static_cast<void*>(fresh), buffer, capacityCount * sizeof(T));
        std::memset(static_cast<void*>(fresh + capacityCount), 0, (n - capacityCount) * sizeof(T));
        release();
        adopt(fresh, n);
        return true;
    }

    // Unregisters and frees the buffer; the array is empty afterwards.
    void release() {
        if (!buffer)
            return;
        if (memoryManager && registerBuffer)
            memoryManager->removeMemory(buffer);
        if (aligned)
            _aligned_free_impl(buffer);
        else
            delete[] buffer;
        buffer = nullptr;
        capacityCount = 0;
        sizeCount = 0;
    }

    T* data() { return buffer; }
    const T* data() const { return buffer; }
    unsigned long size() const { return sizeCount; }
    unsigned long capacity() const { return capacityCount; }
    bool empty() const { return sizeCount == 0; }
    T& operator[](unsigned long i) { return buffer[i]; }
    const T& operator[](unsigned long i) const { return buffer[i]; }
    T* begin() { return buffer; }
    T* end() { return buffer + sizeCount; }
    const T* begin() const { return buffer; }
    const T* end() const { return buffer + sizeCount; }

    ZMMemoryManager* getMemoryManager() const { return memoryManager; }
    bool isRegistering() const { return registerBuffer; }
    bool isAligned() const { return aligned; }

private:
    T* allocate(unsigned long n) const {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return nullptr;
        if (aligned)
            return static_cast<T*>(_aligned_malloc_impl(n * sizeof(T), 16));
        return new (std::nothrow) T[n];
    }

    void adopt(T* fresh, unsigned long n) {
        buffer = fresh;
        capacityCount = n;
        sizeCount = n;
        if (memoryManager && registerBuffer)
            memoryManager->addMemory(buffer, static_cast<std::uint64_t>(n) * sizeof(T), 0.0f);
    }

    ZMMemoryManager* memoryManager;
    T* buffer = nullptr;
    std::uint64_t capacityCount = 0;
    std::uint64_t sizeCount = 0;
    bool registerBuffer;
    bool aligned;
};

extern template class ZMArray<float>;
