/*
 * Keeps the reset list in a vector: additions append, removal erases the first match and keeps the
 * order, and fillAll walks every entry.
 */
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"

#include <cstring>

void ZMMemoryManager::addMemory(void* pointer, std::uint64_t bytes, float fill) {
    if (!pointer)
        return;
    entries.push_back({pointer, bytes, fill});
}

bool ZMMemoryManager::removeMemory(const void* pointer) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->pointer == pointer) {
            entries.erase(it);
            return true;
        }
    }
    return false;
}

void ZMMemoryManager::fillAll() {
    for (const ZMMemoryEntry& e : entries) {
        if (!e.pointer)
            continue;
        // A fill of -0.0f also compares equal to 0 and clears the bytes.
        if (e.fill == 0.0f) {
            std::memset(e.pointer, 0, static_cast<std::size_t>(e.size));
            continue;
        }
        // Only whole floats are written: a 10-byte entry gets two floats and keeps its last two
        // bytes as they were; memcpy avoids assuming float alignment.
        const std::uint64_t floats = e.size / sizeof(float);
        char* p = static_cast<char*>(e.pointer);
        for (std::uint64_t i = 0; i < floats; ++i)
            std::memcpy(p + i * sizeof(float), &e.fill, sizeof(float));
    }
}

std::size_t ZMMemoryManager::countEntries(const void* pointer) const {
    std::size_t n = 0;
    for (const ZMMemoryEntry& e : entries)
        n += (e.pointer == pointer) ? 1 : 0;
    return n;
}
