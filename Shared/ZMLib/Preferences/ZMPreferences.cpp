/*
 * Thin wrappers that open a fresh ZMRegistry for ZMLIB::applicationName on each call, plus
 * recent-file lists built on numbered keys in the same store.
 */
#include "Shared/ZMLib/Preferences/ZMPreferences.h"

#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

#include <cstring>

namespace {

std::string recentKey(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

}  // namespace

bool getkeyvalue(const char* key, char* out) {
    return ZMRegistry(ZMLIB::applicationName.c_str()).getkeyvalue(key, out);
}

bool getkeyvalue(const char* key, int* out) {
    return ZMRegistry(ZMLIB::applicationName.c_str()).getkeyvalue(key, out);
}

bool getkeyvalue(const char* key, unsigned char** data, unsigned* length) {
    return ZMRegistry(ZMLIB::applicationName.c_str()).getkeyvalue(key, data, length);
}

int getkeyvalue(const char* key) {
    // Stays 0 when the key is missing or not an integer, because the lookup leaves it unchanged
    // then.
    int value = 0;
    ZMRegistry(ZMLIB::applicationName.c_str()).getkeyvalue(key, &value);
    return value;
}

bool setkeyvalue(const char* key, const char* value) {
    return ZMRegistry(ZMLIB::applicationName.c_str()).setkeyvalue(key, value);
}

bool setkeyvalue(const char* key, int value) {
    return ZMRegistry(ZMLIB::applicationName.c_str()).setkeyvalue(key, value);
}

bool setkeyvalue(const char* key, const unsigned char* data, unsigned length) {
    return ZMRegistry(ZMLIB::applicationName.c_str()).setkeyvalue(key, data, length);
}

bool getZMRecentList(const char* prefix, std::vector<std::string>* list, int count) {
    if (!prefix || !list)
        return false;
    ZMRegistry registry(ZMLIB::applicationName.c_str());
    char value[kZMPreferenceTextSize];
    // Results are appended to whatever the list already holds; a count of zero or less reads
    // nothing and still returns true.
    for (int i = 0; i < count; ++i)
        if (registry.getkeyvalue(recentKey(prefix, i).c_str(), value))
            list->emplace_back(value);
    return true;
}

void setRecentEntry(const char* prefix, char* path, int count) {
    if (!prefix || !path)
        return;
    ZMRegistry registry(ZMLIB::applicationName.c_str());
    char value[kZMPreferenceTextSize];

    // Example: entries A, B, C with count 3 and path B: the search finds index 1, entry 1 becomes
    // A and entry 0 becomes B, giving B, A, C. A new path starts at count, so every entry shifts
    // up and key count is filled as well.
    int from = count;
    for (int i = count; i >= 0; --i) {
        if (registry.getkeyvalue(recentKey(prefix, i).c_str(), value) && std::strcmp(value, path) == 0) {
            from = i;
            break;
        }
    }
    for (int i = from; i >= 1; --i)
        if (registry.getkeyvalue(recentKey(prefix, i - 1).c_str(), value))
            registry.setkeyvalue(recentKey(prefix, i).c_str(), value);
    registry.setkeyvalue(recentKey(prefix, 0).c_str(), path);
}
