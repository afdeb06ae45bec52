#pragma once
// List of registered DSP state buffers that the plug-in object resets at once
// (on suspend and after every state load). Entries are not owned: whoever
// registers a buffer removes its entry before freeing it.
#include <cstddef>
#include <cstdint>
#include <vector>

class ZMMemoryManager {
public:
    struct ZMMemoryEntry {
        void* pointer;
        std::uint64_t size;  // bytes
        float fill;          // 0: clear the bytes; else written into every whole float
    };

    ZMMemoryManager() = default;
    ZMMemoryManager(const ZMMemoryManager&) = delete;
    ZMMemoryManager& operator=(const ZMMemoryManager&) = delete;

    // [audio, main] The audio thread where a buffer grows. Appends an entry; a
    // null pointer is ignored.
    void addMemory(void* pointer, std::uint64_t bytes, float fill = 0.0f);
    // Erases the first entry for the pointer; false when there is none.
    // Same threads as addMemory.
    bool removeMemory(const void* pointer);

    // [audio, main] The audio thread for state loads. Fills every entry: fill 0
    // clears its bytes; any other fill value is written into each whole float
    // (entries under 4 bytes are skipped). Allocates nothing.
    void fillAll();

    // [any]
    std::size_t getNumEntries() const { return entries.size(); }
    const ZMMemoryEntry& getEntry(std::size_t i) const { return entries[i]; }
    // Number of entries that name the pointer.
    std::size_t countEntries(const void* pointer) const;

private:
    std::vector<ZMMemoryEntry> entries;
};
