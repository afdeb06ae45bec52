/*
 * Prepares the product's preferences at start-up and copies a few options from them into a
 * ZMUniClientOptions. It fills in a missing install path. On a first use (no readable "firstuse",
 * or a value of 1 or less) it stores "firstuse" 2 along with the default folders, option flags and
 * demo sample path, so that block is skipped once the key holds 2 or more. The options are then
 * read back.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClientOptions.h"

#include "Shared/ZMLib/Preferences/ZMContentFolder.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"

#include <string>

namespace {

constexpr const char* kProduct = "Stepcairn";

// Leaves target unchanged when the key cannot be read, so each option keeps the value it had.
void readInt(ZMRegistry& registry, const char* key, int& target) {
    int value = 0;
    if (registry.getkeyvalue(key, &value))
        target = value;
}

}  // namespace

void doUniClientRegistry(ZMUniClientOptions& options) {
    ZMRegistry registry(kProduct);
    char text[kZMPreferenceTextSize] = {};

    if (!registry.getkeyvalue("installpath", text))
        registry.setkeyvalue("installpath", ZMDefaultInstallFolder(kProduct).c_str());

    int firstUse = 0;
    if (!registry.getkeyvalue("firstuse", &firstUse) || firstUse <= 1) {
        registry.setkeyvalue("firstuse", 2);

        const std::string content = ZMContentFolder(kProduct);
        const std::string presets = content + "Presets/";
        registry.setkeyvalue("presetpath", presets.c_str());
        registry.setkeyvalue("presetpath0", presets.c_str());
        registry.setkeyvalue("presetsavepath", (presets + "User/").c_str());
        registry.setkeyvalue("midiprglistpath", (content + "Midi Prg List/").c_str());

        registry.setkeyvalue("MIDIIgnoresTempo", 1);
        registry.setkeyvalue("MIDIIgnoresMix", 1);
        registry.setkeyvalue("CCRecallLock", 1);
        registry.setkeyvalue("RetrigManualClock", 1);
        registry.setkeyvalue("ignorePrgChange", 1);
        registry.setkeyvalue("lockMatrixPosition", 0);
        registry.setkeyvalue("AutoSoloUser", 0);

        registry.setkeyvalue("samplePath", (ZMInstallFolder(kProduct) + "Demo Sounds/Straight Beat.wav").c_str());
    }

    int ignorePrgChange = 0;
    // After a first use "ignorePrgChange" is 1, so program changes start off (0.0).
    options.programChanges =
        (registry.getkeyvalue("ignorePrgChange", &ignorePrgChange) && ignorePrgChange != 1) ? 1.0f : 0.0f;
    readInt(registry, "AutoSoloUser", options.AutoSoloUser);
    readInt(registry, "RetrigManualClock", options.RetrigManualClock);
    readInt(registry, "MIDIIgnoresTempo", options.MIDIIgnoresTempo);
    readInt(registry, "MIDIIgnoresMix", options.MIDIIgnoresMix);
    readInt(registry, "CCRecallLock", options.CCRecallLock);
}
