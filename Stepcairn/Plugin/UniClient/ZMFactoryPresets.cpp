#include "Stepcairn/Plugin/UniClient/ZMFactoryPresets.h"

#include "Shared/ZMLib/Preferences/ZMContentFolder.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

using Row = std::array<unsigned char, ZMGridwarpEngine::kStepsPerBar>;

// One preset: the six rows (Slice, Loop, Envelope, Filter, FX1, FX2), the
// tempo mode, the lane order and the output level in dB.
struct FactoryPreset {
    Row rows[ZMGridwarpEngine::kNumLanes];
    float tempoMode;
    int order[ZMGridwarpEngine::kNumLanes];
    float levelDb;
};

// The output level is the main mix in its "Wet Only" law, where the mix is
// the gain of the processed signal and no dry signal is added. The levels
// bring the bank to one loudness, about -25.5 dBFS RMS on the demo's drum
// loop (that of the quietest, "Vowel Talk", at full gain), so that stepping
// through the presets does not jump in level.
constexpr int kWetOnlyMix = 4;

// Step values by lane: Slice 1 to 16 plays that sixteenth of the bar, 17 a
// random one; the other lanes pick their module's variation 1 to 20 (0 off):
// Loop 11 "LOOP x4", 12 x6, 13 x8, 14 x12, 15 x16, 16 forward-reverse;
// Envelope 3 attack-release, 6 sloped attack, 17 to 19 hard gates; Filter 2
// lowpass opening, 5 lowpass wobble, 7 highpass opening, 11 to 15 vowels;
// FX1 1 to 5 delays, 6 to 10 tape stops, 11 to 15 distortions; FX2 1 to 5
// reverbs, 6 to 10 vinyl, 16 to 20 phasers.
constexpr Row kStraight{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr Row kOff{};
constexpr const char* kDefaultName = "Default";

const FactoryPreset kPresets[8] = {
    // Broken Beat: the bar re-cut, a x4 and a x8 stutter before each half.
    {{{1, 2, 3, 4, 5, 6, 3, 4, 9, 10, 11, 12, 13, 14, 9, 10},
      {0, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 13, 13},
      kOff,
      kOff,
      kOff,
      kOff},
     1.f,
     {0, 1, 2, 3, 4, 5},
     -4.8f},
    // Half-Time Wash: half tempo, swelling envelopes, opening lowpass, reverb.
    {{kStraight,
      kOff,
      {3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0},
      {2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
      kOff,
      {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
     0.f,
     {0, 1, 2, 3, 4, 5},
     -2.8f},
    // Gated Pump: hard gates on every step over a wobbling lowpass.
    {{kStraight,
      kOff,
      {17, 18, 17, 18, 17, 18, 17, 18, 17, 18, 17, 18, 19, 19, 19, 19},
      {5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
      kOff,
      kOff},
     1.f,
     {0, 1, 2, 3, 4, 5},
     -2.2f},
    // Vowel Talk: the vowel filter speaks a phrase across the bar.
    {{kStraight, kOff, kOff, {11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0, 17, 0, 20, 0}, kOff, kOff},
     1.f,
     {0, 1, 2, 3, 4, 5},
     0.0f},
    // Tape Stops: vinyl colour and a tape stop at the end of each half.
    {{kStraight,
      kOff,
      kOff,
      kOff,
      {0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 9, 0},
      {6, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}},
     1.f,
     {0, 1, 2, 3, 4, 5},
     -4.4f},
    // Double Time Stutter: double tempo, rolls growing to the bar's end.
    {{kStraight,
      {0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 14, 0, 15, 16},
      {6, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0},
      kOff,
      kOff,
      kOff},
     2.f,
     {0, 1, 2, 3, 4, 5},
     -3.1f},
    // Dub Echoes: three-quarter tempo, offbeat delays into a reverb, highpass.
    {{kStraight,
      kOff,
      kOff,
      {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
     4.f,
     {0, 1, 2, 3, 4, 5},
     -4.8f},
    // Crunch Grid: triplet tempo, random slices, distortions, then phasers
    // (the FX2 lane runs before FX1).
    {{{1, 2, 17, 4, 5, 6, 17, 8, 9, 10, 17, 12, 13, 14, 17, 16},
      kOff,
      kOff,
      kOff,
      {11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 11, 0, 12, 0, 13, 0},
      {16, 0, 0, 0, 17, 0, 0, 0, 18, 0, 0, 0, 19, 0, 0, 0}},
     3.f,
     {0, 1, 2, 3, 5, 4},
     -9.7f},
};

bool present(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) || ec;  // unknown counts as present: never replaced
}

// Gives the object one preset's state.
void apply(ZMUniClient& client, const FactoryPreset& preset) {
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        for (int step = 0; step < ZMGridwarpEngine::kStepsPerBar; ++step)
            client.engine.stepLists[lane].setValue(0, static_cast<unsigned long>(step),
                                                   static_cast<float>(preset.rows[lane][step]));
    client.engine.setLaneOrder(preset.order);
    client.setTempoMode(preset.tempoMode);
    client.mainMixer.postMode(kWetOnlyMix);
    client.setParameter(ZMUniClient::kMixParameter, std::pow(10.f, preset.levelDb / 20.f));
}

}  // namespace

const std::array<const char*, 8> kZMFactoryPresetNames = {
    "Broken Beat", "Half-Time Wash",      "Gated Pump", "Vowel Talk",
    "Tape Stops",  "Double Time Stutter", "Dub Echoes", "Crunch Grid",
};

ZMFactoryPresetsResult writeMissingFactoryPresets() {
    ZMFactoryPresetsResult result;
    const std::string content = ZMContentFolder(kZMProductName);
    if (content.empty()) {
        result.ok = false;
        result.error = "no folder for the factory presets: neither XDG_DATA_HOME nor HOME names one";
        return result;
    }
    const std::filesystem::path presets = std::filesystem::path(content) / "Presets";
    const std::string extension = std::string(".") + ZMUniClient::kPresetExtension;
    if (present(presets / (std::string(kDefaultName) + extension)))
        return result;

    const std::filesystem::path bank = presets / kZMFactoryBankName;
    std::error_code ec;
    std::filesystem::create_directories(bank, ec);
    if (ec) {
        result.ok = false;
        result.error = "cannot create the preset folder '" + bank.string() + "' (" + ec.message() + ")";
        return result;
    }

    auto save = [&](ZMUniClient& client, const std::filesystem::path& path) {
        if (present(path))
            return;
        std::string target = path.string();
        if (target.size() >= ZMUniClient::kPresetPathSize || !client.save(target.data())) {
            result.ok = false;
            if (result.error.empty())
                result.error = "cannot write the preset '" + path.string() + "'";
            return;
        }
        ++result.written;
    };
    {
        std::unique_ptr<ZMUniClient> client(new ZMUniClient(nullptr, 0, false));
        for (std::size_t i = 0; i < kZMFactoryPresetNames.size(); ++i) {
            apply(*client, kPresets[i]);
            save(*client, bank / (std::string(kZMFactoryPresetNames[i]) + extension));
        }
    }
    // "Default" goes last, from an object as a new instance makes it (the
    // file it would load is still missing), so that a run cut short
    // completes the bank at the next start.
    std::unique_ptr<ZMUniClient> fresh(new ZMUniClient(nullptr, 0, false));
    save(*fresh, presets / (std::string(kDefaultName) + extension));
    return result;
}
