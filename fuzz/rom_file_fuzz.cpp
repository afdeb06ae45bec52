// ROM files as the rompler loads them: any bytes either load (every zone's
// sample consistent) or are refused with the zones held before untouched.
#include "Shared/ZMLib/Sampler/ZMRompler.h"
#include "fuzz/FuzzSupport.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    // Inputs over 1 MiB (1 << 20 bytes) are skipped, so each run stays quick.
    if (size > 1 << 20)
        return 0;
    const std::string path = fuzzsupport::writeScratchFile("input.zmr", data, size);
    ZMRompler rompler;
    // One zone on keys 10 to 20 holding a four-frame sample is the state a refused file must
    // leave; its pointer is kept so the check can confirm the same zone object survives.
    ZMSampleZone* zone = rompler.addZone(10, 20, nullptr);
    const short samples[4] = {1, -2, 3, -4};
    zone->sample.load(samples, nullptr, 4, 44100.0f);

    // A refusal must leave the single zone, its four frames, its low key and the preset name
    // "Default" all unchanged.
    if (!rompler.loadZMRom(path.c_str())) {
        require(rompler.zones.size() == 1 && rompler.zones[0] == zone && zone->sample.length == 4 && zone->lowKey == 10
                    && rompler.presetName == "Default",
                "a refused file leaves the zones");
        return 0;
    }
    // A loaded "input.zmr" names the rompler after the file without its extension.
    require(rompler.presetName == "input", "a loaded file names the rompler");
    for (const ZMSampleZone* z : rompler.zones) {
        const ZMSampleData& s = z->sample;
        require(s.length >= 0 && s.loopStart >= 0 && s.loopStart <= s.length && s.loopEnd >= 0 && s.loopEnd <= s.length
                    && (s.length == 0 || s.left != nullptr),
                "every sample is consistent");
    }
    // The map starts zeroed and createMap runs over whatever zones loaded; nothing about its
    // result is checked.
    ZMSampleZone* map[ZMRompler::kKeys][ZMRompler::kVelocities] = {};
    rompler.createMap(map);
    return 0;
}
