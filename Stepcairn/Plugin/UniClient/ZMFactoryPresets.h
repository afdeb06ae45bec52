#pragma once
// The presets a fresh user finds: "Default" (the state of a new instance)
// directly in the content folder's "Presets/" and the bank "Factory" of
// eight presets below it, each made here in code and written with the
// plug-in object's own save(path).
#include <array>
#include <string>

// The file names (without extension) of the "Factory" bank, in the order
// they are written.
extern const std::array<const char*, 8> kZMFactoryPresetNames;
// The bank folder below "Presets/".
constexpr const char* kZMFactoryBankName = "Factory";

struct ZMFactoryPresetsResult {
    bool ok = true;     // every missing file was written
    int written = 0;    // files written by this call
    std::string error;  // one line when ok is false
};

// [main] The library must hold the product's values (the wrapper's
// start-up does that). When "<content folder>Presets/Default.zmS" is missing
// (ZMContentFolder of the product): creates "Presets/" and
// "Presets/Factory/" and writes each of the nine files that does not exist
// yet, through plug-in objects built for it (callback null): the bank first,
// "Default" last. Existing files are never replaced; with "Default.zmS"
// present nothing is written. No content folder (no user data folder and no
// preference): nothing written, not ok.
ZMFactoryPresetsResult writeMissingFactoryPresets();
