/*
 * Builds the modulation rows shared by the library tests. Each row joins a name, a factory that
 * makes its module with id 1 and sets a fixed dry/wet mix, a list of floats for its setting and a
 * list of value pairs. Several rows reuse one factory and differ only in those lists.
 */
#pragma once
// The modulation family's rows for the library fixture: each module on a
// setting that sweeps audibly, the flanger, the chorus and the LFO phaser
// free and synced.
#include "Shared/ZMLib/Modulation/ZMChorus.h"
#include "Shared/ZMLib/Modulation/ZMChorusOrlo.h"
#include "Shared/ZMLib/Modulation/ZMChorusOrlo2.h"
#include "Shared/ZMLib/Modulation/ZMChorusX.h"
#include "Shared/ZMLib/Modulation/ZMCryBaby.h"
#include "Shared/ZMLib/Modulation/ZMEnvelopeWah.h"
#include "Shared/ZMLib/Modulation/ZMFlanger.h"
#include "Shared/ZMLib/Modulation/ZMFlangerOrlo.h"
#include "Shared/ZMLib/Modulation/ZMPhaser.h"
#include "Shared/ZMLib/Modulation/ZMPhaser2.h"
#include "Shared/ZMLib/Modulation/ZMPitcher.h"
#include "Shared/ZMLib/Modulation/ZMShepherdPhaser.h"
#include "Shared/ZMLib/Modulation/ZMStereoFlanger.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <type_traits>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryModulation() {
    // Takes a type tag rather than a template argument, so one generic lambda can turn each module
    // type into a factory. The factory captures only the mix and builds a fresh module on each
    // call.
    auto mixed = [](auto tag, float mix) {
        using Module = typename decltype(tag)::type;
        return [mix](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
            // Every module gets id 1 and the fixture's system information, then its mix, before it
            // is handed back as a ZMEffect.
            auto m = std::make_unique<Module>(1, info);
            m->setdrywet(mix);
            return m;
        };
    };
    // Flanger, Chorus and Phaser each serve two rows, free and synced. These differ in their float
    // lists and in the pair {0, 0} against {0, 1}.
    auto flanger = mixed(std::type_identity<ZMFlanger>{}, 0.7f);
    auto chorus = mixed(std::type_identity<ZMChorus>{}, 0.7f);
    auto flangerOrlo = mixed(std::type_identity<ZMFlangerOrlo>{}, 0.6f);
    auto chorusOrlo = mixed(std::type_identity<ZMChorusOrlo>{}, 0.8f);
    auto phaser = mixed(std::type_identity<ZMPhaser>{}, 0.8f);
    auto phaser2 = mixed(std::type_identity<ZMPhaser2>{}, 0.8f);
    auto stereoPhaser = mixed(std::type_identity<ZMStereoPhaser>{}, 0.9f);
    auto phaseWah = mixed(std::type_identity<ZMPhaseWah>{}, 0.9f);
    auto autoWah = mixed(std::type_identity<ZMAutoWah>{}, 0.9f);
    auto wah = mixed(std::type_identity<ZMCryBaby>{}, 1.0f);
    auto cascade = mixed(std::type_identity<ZMChorusOrlo2>{}, 0.8f);
    auto chorusX = mixed(std::type_identity<ZMChorusX>{}, 0.7f);
    auto chorusXStereo = mixed(std::type_identity<ZMChorusXStereo>{}, 0.6f);
    auto chorusYStereo = mixed(std::type_identity<ZMChorusYStereo>{}, 0.8f);
    auto msFlanger = mixed(std::type_identity<ZMStereoFlanger>{}, 0.9f);
    auto endless = mixed(std::type_identity<ZMShepherdPhaser>{}, 0.8f);
    auto pitcher = mixed(std::type_identity<ZMPitcher>{}, 0.7f);
    // Float lists differ in length from module to module, from one value for the wah pedal and the
    // pitcher up to five for the flanger and the phaser. Rows with an empty pair list carry no
    // pairs.
    return {
        {"Flanger", flanger, {0.4f, 0.9f, 0.8f, 0.3f, 0.5f}, {{0, 0}}},
        {"FlangerSync", flanger, {0.6f, 0.9f, 0.8f, 0.3f, 0.5f}, {{0, 1}}},
        {"Chorus", chorus, {0.4f, 0.8f, 0.3f, 0.5f}, {{0, 0}}},
        {"ChorusSync", chorus, {0.6f, 0.8f, 0.9f, 0.5f}, {{0, 1}}},
        {"FlangerWaveTable", flangerOrlo, {0.9f, 0.7f, 0.6f, 0.4f, 0.5f}, {}},
        {"ChorusTwoTap", chorusOrlo, {0.6f, 0.7f, 0.9f, 0.5f}, {}},
        {"Phaser", phaser, {0.5f, 0.9f, 0.8f, 1.0f, 1.0f}, {{0, 0}}},
        {"PhaserSync", phaser, {0.8f, 0.7f, 0.6f, 0.4f, 0.5f}, {{0, 1}}},
        {"PhaserNotes", phaser2, {0.8f, 0.3f, 0.6f}, {}},
        {"PhaserStereoNotes", stereoPhaser, {0.9f, 0.4f, 0.7f}, {}},
        {"PhaserEnvelope", phaseWah, {0.3f, 0.2f, 0.6f}, {}},
        {"EnvelopeFilter", autoWah, {0.5f, 0.3f, 0.8f}, {}},
        {"WahPedal", wah, {0.6f}, {}},
        {"ChorusCascade", cascade, {0.8f, 0.9f, 0.7f, 0.6f}, {}},
        {"ChorusTwoLfo", chorusX, {0.5f, 0.8f, 0.4f}, {}},
        {"ChorusTwoLfoStereo", chorusXStereo, {0.6f, 0.7f}, {}},
        {"ChorusTwoEngines", chorusYStereo, {0.4f, 0.6f, 0.3f}, {}},
        {"FlangerMidSide", msFlanger, {0.7f, 0.8f, 0.3f, 0.9f}, {}},
        {"PhaserEndless", endless, {0.6f, 0.0f}, {}},
        {"PitchShifter", pitcher, {0.8f}, {}},
    };
}
