/*
 * Builds the list of reverb modules that the shared library fixture runs, one row per module. Each
 * row holds a name, a factory, a set of float values and a list of integer pairs, and only
 * SpringReverb fills that list. The factory constructs the reverb with 1, the given system info
 * and a null third argument, then sets its dry/wet mix. Every call to libraryReverbs builds a
 * fresh vector.
 */
#pragma once
// The reverb family's rows for the library fixture: each module on a setting
// that rings, its mix set so that the wet signal is heard.
#include "Shared/ZMLib/Reverbs/ZMCorpus.h"
#include "Shared/ZMLib/Reverbs/ZMDrumverb.h"
#include "Shared/ZMLib/Reverbs/ZMIvrelVerb.h"
#include "Shared/ZMLib/Reverbs/RevHalvardEco.h"
#include "Shared/ZMLib/Reverbs/ZMOctaverb.h"
#include "Shared/ZMLib/Reverbs/ZMPianoverb.h"
#include "Shared/ZMLib/Reverbs/ZMReverb.h"
#include "Shared/ZMLib/Reverbs/ZMReverb2.h"
#include "Shared/ZMLib/Reverbs/ZMRoomVerb.h"
#include "Shared/ZMLib/Reverbs/ZMSpringReverb.h"
#include "Shared/ZMLib/Reverbs/ZMSpringTime.h"
#include "Shared/ZMLib/Reverbs/ZMWhiteVerb.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <type_traits>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryReverbs() {
    // The std::type_identity tag carries the module type into the generic lambda, so the type can
    // be named through decltype(tag)::type without explicit template arguments.
    auto reverb = [](auto tag, float mix) {
        // The inner lambda captures mix by value and becomes the row's factory.
        return [mix](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
            // The concrete type is kept while setdrywet is called, then converted to
            // unique_ptr<ZMEffect> on return.
            std::unique_ptr<typename decltype(tag)::type> r(new typename decltype(tag)::type(1, info, nullptr));
            r->setdrywet(mix);
            return r;
        };
    };
    // Row names need not match class names: TankVerb builds ZMIvrelVerb, and ReverbHQ builds
    // RevHalvardEco.
    return {
        {"Octaverb", reverb(std::type_identity<ZMOctaverb>{}, 0.8f), {0.6f, 0.8f, 1.0f, 0.9f}, {}},
        {"SpringReverb",
         reverb(std::type_identity<ZMSpringReverb>{}, 0.8f),
         {0.7f, 0.8f, 0.6f, 0.7f},
         {{0, 1}, {2, 1}}},
        {"TankVerb", reverb(std::type_identity<ZMIvrelVerb>{}, 1.0f), {0.7f, 0.8f}, {}},
        {"RoomVerb", reverb(std::type_identity<ZMRoomVerb>{}, 0.7f), {0.5f, 0.9f, 0.8f, 1.0f}, {}},
        {"SpringTime", reverb(std::type_identity<ZMSpringTime>{}, 0.6f), {0.9f, 0.5f, 0.5f, 0.8f}, {}},
        {"Pianoverb", reverb(std::type_identity<ZMPianoverb>{}, 0.7f), {0.5f, 0.6f, 0.3f, 0.8f}, {}},
        {"Corpus", reverb(std::type_identity<ZMCorpus>{}, 0.6f), {0.6f, 0.7f, 0.4f, 0.8f}, {}},
        {"Drumverb", reverb(std::type_identity<ZMDrumverb>{}, 0.8f), {0.6f, 0.7f, 0.3f, 0.8f}, {}},
        {"PumpVerb", reverb(std::type_identity<ZMPumpVerb>{}, 0.8f), {0.7f, 0.6f, 0.9f, 0.5f}, {}},
        {"GatedVerb", reverb(std::type_identity<ZMGatedVerb>{}, 0.9f), {0.8f, 0.8f, 0.7f, 0.3f}, {}},
        {"ScratchVerb", reverb(std::type_identity<ZMScratchVerb>{}, 0.9f), {0.4f, 0.5f, 0.5f, 0.6f}, {}},
        {"FilterVerb", reverb(std::type_identity<ZMFilterVerb>{}, 0.9f), {0.7f, 0.6f, 0.8f, 0.6f}, {}},
        {"FlangeVerb", reverb(std::type_identity<ZMFlangeVerb>{}, 0.9f), {0.9f, 0.9f, 0.7f, 0.3f}, {}},
        {"Reverb", reverb(std::type_identity<ZMReverb>{}, 0.6f), {0.8f, 0.5f, 0.3f, 0.8f, 0.2f}, {}},
        {"Reverb2", reverb(std::type_identity<ZMReverb2>{}, 0.6f), {0.8f, 0.5f, 0.3f, 0.8f, 0.2f, 0.7f}, {}},
        {"ReverbHQ", reverb(std::type_identity<RevHalvardEco>{}, 0.8f), {0.6f, 0.5f, 0.5f}, {}},
        {"ReverbHQShot", reverb(std::type_identity<RevHalvardEcoShot>{}, 0.8f), {0.6f, 0.5f, 0.5f, 1.0f}, {}},
        {"WhiteVerb", reverb(std::type_identity<ZMWhiteVerb>{}, 0.8f), {0.5f, 0.7f, 0.3f, 0.2f}, {}},
    };
}
