#pragma once
// Process-wide values of the shared library: the preset version stamped
// into chunk headers and the application name that titles every message box
// and fills the "%s" of the format messages. Plain statics, main thread only.
#include <cstdint>
#include <string>

class ZMLIB {
public:
    static std::int32_t presetversion;   // 0 until the product sets it
    static std::string applicationName;  // "undefined" until the product sets it

    // Main thread.
    static const char* getApplicationName() { return applicationName.c_str(); }
    // Main thread.
    static std::int32_t getPresetVersion() { return presetversion; }
    // Main thread.
    static void setApplicationName(std::string name) { applicationName = std::move(name); }
    // Main thread.
    static void setPresetVersion(std::int32_t version) { presetversion = version; }
};
