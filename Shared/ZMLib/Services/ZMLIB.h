#pragma once
// Process-wide values of the shared library: the version text, the preset
// version stamped into chunk headers and the application name that titles
// every message box and fills the "%s" of the format messages; and the
// library start-up (init) that every new plug-in instance runs. Plain
// statics, main thread only.
#include <cstdint>
#include <string>

// What a product hands to ZMLIB::init.
struct ZMAppData {
    std::string version;  // e.g. "1.000.000"
    std::int32_t presetversion = 0;
    std::string applicationName;
};

class ZMLIB {
public:
    // The library version a product must pass to init.
    static constexpr int kCompiledVersion = 1;

    static std::string version;          // empty until the product sets it
    static std::int32_t presetversion;   // 0 until the product sets it
    static std::string applicationName;  // "undefined" until the product sets it

    // [main] Library start-up, run for every new instance: takes the version,
    // preset version and application name from data; shows "compiled lib
    // version does not match!" when libVersion is not kCompiledVersion and
    // "vstgui mismatch compiled 1 , init 0 " when kitVersionOk is false; fills
    // the shared square-wave tables and reseeds randStart from the C library's
    // rand().
    static void init(ZMAppData& data, int libVersion, bool kitVersionOk);

    // [main]
    static const char* getVersion() { return version.c_str(); }
    // [main]
    static const char* getApplicationName() { return applicationName.c_str(); }
    // [main]
    static std::int32_t getPresetVersion() { return presetversion; }
    // [main]
    static void setVersion(std::string text) { version = std::move(text); }
    // [main]
    static void setApplicationName(std::string name) { applicationName = std::move(name); }
    // [main]
    static void setPresetVersion(std::int32_t value) { presetversion = value; }

    // The shared pseudo-random generator, stepped as ZMRandom.h describes;
    // defined in ZMRandom.cpp. randStart is 645637 in the program image.
    static std::int32_t randStart;
    // [main] Steps randStart from randStart + add (both wrapping to 32 bits)
    // and answers randStart * 2^-32 + 0.5, from 0 to 1 inclusive.
    static float getRandValue(int add);
    // [main] Steps randStart and answers randStart * 2^-31, from -1 to 1.
    static float getRandValue1_1();
};
