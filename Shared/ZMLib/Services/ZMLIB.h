#pragma once
// Process-wide values of the shared library: the version text, the preset
// version stamped into chunk headers and the application name that titles
// every message box and fills the "%s" of the format messages; and the
// library start-up (init) that every new plug-in instance runs. Plain
// statics, main thread only.
#include <cstdint>
#include <string>

// The kit's colour and rectangle (Platform/VSTGUI/VSTGUIGeometry.h): named
// here only, so that code without a GUI can include this header.
namespace VSTGUI {
struct CColor;
struct CRect;
}  // namespace VSTGUI

// Entries of the shared colour table that widgets draw with (scroll bars,
// buttons, table views name the ones they read). A value outside 0 to 14
// reaches a scratch entry that no widget draws with.
enum ZMColours : int {
    kZMColour0 = 0,
    kZMColour1,
    kZMColour2,
    kZMColour3,
    kZMColour4,
    kZMColour5,
    kZMColour6,
    kZMColour7,
    kZMColour8,
    kZMColour9,
    kZMColour10,
    kZMColour11,
    kZMColour12,
    kZMColour13,
    kZMColour14,
    kNumZMColours
};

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

    static std::string version;          // "0.0.0.0" until the product sets it
    static std::int32_t presetversion;   // 0 until the product sets it
    static std::string applicationName;  // "undefined" until the product sets it
    static std::string webAddress;       // the maker's web site; empty (until set) opens nothing

    // [main] Library start-up, run for every new instance: takes the version,
    // preset version and application name from data; shows "compiled lib
    // version does not match!" when libVersion is not kCompiledVersion and
    // "vstgui mismatch compiled 1 , init 0 " when kitVersionOk is false; fills
    // the shared square-wave tables and reseeds randStart from the C library's
    // rand().
    static void init(ZMAppData& data, int libVersion, bool kitVersionOk);

    // [main] No arguments: nothing (the library needs no other start-up).
    static void init() {}
    // [main] Nothing to tear down.
    static void deinit() {}
    // [any] The library's version, and that it is built for the third
    // plug-in interface generation.
    static int getCompiledVersion() { return kCompiledVersion; }
    static bool getCompiledVersionVst3() { return true; }
    // [main] Numeric product ids of the maker's other products; no table is
    // given to this system, so every name answers 0.
    static int getApplicationId(std::string name);

    // [main] Whether wheel turns scroll several lines at once (true at start).
    static bool multiscroll;
    static void setMultiScroll(bool state) { multiscroll = state; }
    static bool getMultiScroll() { return multiscroll; }

    // [main] The shared colour table (ZMLIBColours.cpp). getZMColor answers a
    // reference to the entry; the three-component setter stores alpha 0.
    static VSTGUI::CColor& getZMColor(ZMColours index);
    static void setZMColor(ZMColours index, VSTGUI::CColor colour);
    static void setZMColor(ZMColours index, char red, char green, char blue);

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
    // [main] The site the web links open by default.
    static const std::string& getWebAddress() { return webAddress; }
    static void setWebAddress(std::string address) { webAddress = std::move(address); }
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

// [any] The colour as a 32-bit integer: red in the lowest byte, then green,
// blue, and alpha in the highest.
int colToInt(VSTGUI::CColor colour);
// [any] The inverse of colToInt.
VSTGUI::CColor intToCol(int value);
// [any] Adds amount to red, green and blue, each modulo 256; alpha stays.
void colorAdd(VSTGUI::CColor& colour, unsigned amount);
// [any] Swaps left and right when right < left, top and bottom when bottom < top.
void repairRect(VSTGUI::CRect& rect);
