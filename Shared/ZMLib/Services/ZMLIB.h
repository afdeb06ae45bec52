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

    // The shared pseudo-random generator, stepped as ZMRandom.h describes;
    // defined in ZMRandom.cpp. randStart is 645637 in the program image.
    static std::int32_t randStart;
    // Steps randStart from randStart + add (both wrapping to 32 bits) and
    // answers randStart * 2^-32 + 0.5, from 0 to 1 inclusive. Main thread.
    static float getRandValue(int add);
    // Steps randStart and answers randStart * 2^-31, from -1 to 1. Main thread.
    static float getRandValue1_1();
};
