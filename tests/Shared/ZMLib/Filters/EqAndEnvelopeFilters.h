#pragma once
// The rows of the two-band equaliser, the stereo filter, the follower and
// the shatter filter for the library fixture: each on a setting that sounds
// (mix set), the filters in each of their taps.
#include "Shared/ZMLib/Filters/ZMEZQ2.h"
#include "Shared/ZMLib/Filters/ZMFollowFilter.h"
#include "Shared/ZMLib/Filters/ZMShatter.h"
#include "Shared/ZMLib/Filters/ZMStereoFilter.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

template <class Module>
testsupport::EffectFactory mixedModule(float mix) {
    return [mix](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        std::unique_ptr<Module> m(new Module(1, info, nullptr));
        m->setdrywet(mix);
        return m;
    };
}

inline std::vector<testsupport::LibraryModule> eqAndEnvelopeFilters() {
    return {
        {"EZQ2", mixedModule<ZMEZQ2>(1.0f), {0.3f, 0.9f, 0.7f, 0.1f}, {{1, 0}, {3, 5}}},
        {"StereoLowpass", mixedModule<ZMStereoFilter>(0.8f), {0.5f, 0.9f, 0.2f, 0.0f}, {{0, 0}}},
        {"StereoBandpass", mixedModule<ZMStereoFilter>(1.0f), {0.4f, 1.0f, 0.8f, 0.0f}, {{0, 1}}},
        {"StereoHighpass", mixedModule<ZMStereoFilter>(0.6f), {0.3f, 0.5f, 0.5f, 0.0f}, {{0, 2}}},
        {"FollowLowpass", mixedModule<ZMFollowFilter>(1.0f), {0.1f, 0.95f, 0.5f, 0.5f, 0.0f}, {{0, 0}}},
        {"FollowBandpass", mixedModule<ZMFollowFilter>(0.7f), {0.2f, 1.0f, 1.0f, 1.0f, 0.0f}, {{0, 1}}},
        {"FollowHighpass", mixedModule<ZMFollowFilter>(1.0f), {0.0f, 0.5f, 0.3f, 0.0f, 0.0f}, {{0, 2}}},
        {"Shatter", mixedModule<ZMShatter>(1.0f), {0.8f, 0.3f}, {}},
    };
}
