/*
 * Tests the StaticHandler2 registry, which maps AEffect addresses to ZODIRWrapperParameters
 * pointers. It checks add, remove, find and count, the capacity limit, callback routing after one
 * instance is uninitialised, and lookups from another thread while entries come and go. count() is
 * shared by every test in the process, so each test measures from a starting value and removes
 * what it added.
 */
#include "Shared/AudioUnitWrapper/StaticHandler2.h"

#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Platform/VST2/AEffect.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Stand-ins: the registry only keeps and compares the addresses.
struct Entries {
    explicit Entries(std::size_t n) : records(n), owners(n) {}
    // Each slot in owners has its own address, which gives every index a distinct wrapper pointer.
    ZODIRWrapperParameters* wrapper(std::size_t i) { return reinterpret_cast<ZODIRWrapperParameters*>(&owners[i]); }
    AEffect* effect(std::size_t i) { return &records[i]; }
    std::vector<AEffect> records;
    std::vector<long> owners;
};

}  // namespace

TEST(StaticHandler2, RemovingOneEntryKeepsTheOthersReachable) {
    Entries e(4);
    const std::int64_t before = StaticHandler2::count();
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(StaticHandler2::add(e.wrapper(i), e.effect(i)));
    EXPECT_EQ(before + 3, StaticHandler2::count());
    // A wrapper that is already registered is refused even with a new effect, and a null wrapper
    // or null effect is refused too.
    EXPECT_FALSE(StaticHandler2::add(e.wrapper(1), e.effect(3))) << "one entry per wrapper";
    EXPECT_FALSE(StaticHandler2::add(nullptr, e.effect(3)));
    EXPECT_FALSE(StaticHandler2::add(e.wrapper(3), nullptr));

    ASSERT_TRUE(StaticHandler2::remove(e.wrapper(1)));
    // Removing the same wrapper twice fails the second time.
    EXPECT_FALSE(StaticHandler2::remove(e.wrapper(1)));
    EXPECT_EQ(before + 2, StaticHandler2::count());
    EXPECT_EQ(e.wrapper(0), StaticHandler2::find(e.effect(0)));
    EXPECT_EQ(nullptr, StaticHandler2::find(e.effect(1)));
    EXPECT_EQ(e.wrapper(2), StaticHandler2::find(e.effect(2)));
    EXPECT_EQ(nullptr, StaticHandler2::find(nullptr));

    // Adding after a removal works and leaves entry 2 reachable.
    ASSERT_TRUE(StaticHandler2::add(e.wrapper(3), e.effect(3)));
    EXPECT_EQ(e.wrapper(3), StaticHandler2::find(e.effect(3)));
    EXPECT_EQ(e.wrapper(2), StaticHandler2::find(e.effect(2)));
    // Removing every remaining entry brings the count back to its starting value.
    for (std::size_t i : {0, 2, 3})
        EXPECT_TRUE(StaticHandler2::remove(e.wrapper(i)));
    EXPECT_EQ(before, StaticHandler2::count());
}

TEST(StaticHandler2, AFullRegistryRefusesFurtherEntries) {
    Entries e(StaticHandler2::kCapacity + 1);
    // free is the number of slots left: kCapacity minus the entries other tests already hold.
    const auto free =
        static_cast<std::size_t>(static_cast<std::int64_t>(StaticHandler2::kCapacity) - StaticHandler2::count());
    for (std::size_t i = 0; i < free; ++i)
        ASSERT_TRUE(StaticHandler2::add(e.wrapper(i), e.effect(i))) << i;
    EXPECT_FALSE(StaticHandler2::add(e.wrapper(free), e.effect(free)));
    EXPECT_EQ(e.wrapper(free - 1), StaticHandler2::find(e.effect(free - 1)));
    for (std::size_t i = 0; i < free; ++i)
        ASSERT_TRUE(StaticHandler2::remove(e.wrapper(i)));
}

TEST(StaticHandler2, TheCallbackReachesTheInstancesLeftAfterTheMiddleOneGoes) {
    testsupport::UniClientEnvironment env;
    AAXHostCollection collection;
    ASSERT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions));
    std::vector<std::unique_ptr<AAXHostInstance>> instances;
    std::vector<AEffect*> effects;
    std::string error;
    for (int i = 0; i < 3; ++i) {
        instances.push_back(AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error));
        ASSERT_TRUE(instances.back());
        ASSERT_EQ(kAAXSuccess, instances.back()->initialize());
        effects.push_back(dynamic_cast<ZODIRWrapperParameters&>(instances.back()->effect()).effect());
    }
    // The static callback answers audioMasterVersion with 2 for an effect whose wrapper is
    // registered and with 0 for one that is not.
    auto version = [](AEffect* e) {
        return ZODIRWrapperParameters::UniClientCallback(e, audioMasterVersion, 0, 0, nullptr, 0.0f);
    };
    ASSERT_EQ(kAAXSuccess, instances[1]->uninitialize());
    EXPECT_EQ(2, version(effects[0]));
    EXPECT_EQ(0, version(effects[1])) << "only the address is compared";
    EXPECT_EQ(2, version(effects[2]));
    // find returns the same object that the instance exposes as its effect.
    EXPECT_EQ(&instances[2]->effect(), StaticHandler2::find(effects[2]));
}

TEST(StaticHandler2, LookupsFromAnotherThreadStayCleanWhileInstancesComeAndGo) {
    testsupport::UniClientEnvironment env;
    AAXHostCollection collection;
    ASSERT_EQ(kAAXSuccess, collection.describe(&GetEffectDescriptions));
    Entries e(64);
    std::atomic<bool> done{false};
    std::atomic<long> lookups{0};
    // On each pass over all 64 effects, every lookup must give either null or the wrapper with the
    // same index.
    std::thread reader([&] {
        while (!done.load()) {
            for (std::size_t i = 0; i < e.records.size(); ++i) {
                ZODIRWrapperParameters* w = StaticHandler2::find(e.effect(i));
                EXPECT_TRUE(w == nullptr || w == e.wrapper(i));
                ZODIRWrapperParameters::UniClientCallback(e.effect(i), audioMasterVersion, 0, 0, nullptr, 0.0f);
            }
            lookups.fetch_add(1);
        }
    });
    std::string error;
    for (int round = 0; round < 6; ++round) {
        for (std::size_t i = 0; i < e.records.size(); ++i)
            StaticHandler2::add(e.wrapper(i), e.effect(i));
        auto real = AAXHostInstance::create(collection, AAXHostLayout::Mono, &error);
        ASSERT_TRUE(real);
        for (std::size_t i = 0; i < e.records.size(); i += 2)
            StaticHandler2::remove(e.wrapper(i));
        real.reset();
        for (std::size_t i = 1; i < e.records.size(); i += 2)
            StaticHandler2::remove(e.wrapper(i));
    }
    // Waits for at least three full reader passes, so some lookups overlap the changes.
    while (lookups.load() < 3)
        std::this_thread::yield();
    done.store(true);
    reader.join();
    for (std::size_t i = 0; i < e.records.size(); ++i)
        EXPECT_EQ(nullptr, StaticHandler2::find(e.effect(i)));
}
