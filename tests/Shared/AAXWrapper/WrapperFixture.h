#pragma once
// Instances of the real wrapper driven by the host library, each with a
// watched plug-in object (ProbeUniClient), in private user folders.
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "tests/support/ProbeUniClient.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wrappertest {

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions)); }

    // A created (not initialised) instance.
    std::unique_ptr<AAXHostInstance> make(AAXHostLayout layout = AAXHostLayout::Stereo) {
        std::string error;
        auto instance = AAXHostInstance::create(collection, layout, &error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }
    // A created and initialised instance.
    std::unique_ptr<AAXHostInstance> start(AAXHostLayout layout = AAXHostLayout::Stereo) {
        auto instance = make(layout);
        if (instance) {
            EXPECT_EQ(kAAXSuccess, instance->initialize());
        }
        return instance;
    }
    static ZODIRWrapperParameters& wrapperOf(AAXHostInstance& instance) {
        return dynamic_cast<ZODIRWrapperParameters&>(instance.effect());
    }
    static testsupport::ProbeUniClient& probeOf(AAXHostInstance& instance) {
        return *static_cast<testsupport::ProbeUniClient*>(wrapperOf(instance).client());
    }
    // The plug-in's request as its callback receives it.
    static VstIntPtr ask(AAXHostInstance& instance, VstInt32 opcode, VstInt32 index = 0, void* ptr = nullptr,
                         float opt = 0.0f) {
        return probeOf(instance).ask(opcode, index, 0, ptr, opt);
    }

    testsupport::UniClientEnvironment env;
    testsupport::ScopedProbeFactory probes;
    AAXHostCollection collection;
};

// Planar test signal: a different value in every sample and channel.
inline std::vector<float> noise(std::size_t n, std::uint32_t seed) {
    std::vector<float> v(n);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f * 0.5f;
    }
    return v;
}

}  // namespace wrappertest
