#pragma once
// Sample-rate changes of a library module played as its owner plays it (a
// module outside the tempo-change list hears of them from its owner).
// Header-only.
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace testsupport {

// The rates in turn, with noise playing at each: the output stays finite
// (the sanitizers watch every read of the lines).
inline void checkSampleRateChanges(const LibraryModule& m, std::initializer_list<float> rates) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = makeLibraryModule(m, ctx.info);
    EffectDriver driver(*module, m.form);
    driver.start(1e9);
    for (float rate : rates) {
        ctx.info.setSampleRate(rate);
        ctx.tempoClients.informClientsSRate();
        if (ctx.tempoClients.getNumClients() == 0)
            module->onSRATEChange();
        StereoBuffer b = makeNoise(40000, 6, 0.5f);
        driver.processBuffer(b, 256);
        EXPECT_TRUE(allFinite(b)) << m.name << " at " << rate;
    }
}

// Lines that cannot be had: a change to a rate whose lines no allocation
// could hold (written into the system information directly, as its setter
// refuses such rates) stops the module, so that every block passes
// untouched; the next workable rate brings it back to sound.
inline void checkLinesThatCannotBeHad(const LibraryModule& m) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = makeLibraryModule(m, ctx.info);
    EffectDriver driver(*module, m.form);
    driver.start(1e9);
    StereoBuffer warm = makeNoise(4096, 1, 0.5f);
    driver.processBuffer(warm, 64);

    ctx.info.sampleRate = 1e12f;
    ctx.info.sampleRateFactor = 1e12f / 44100.0f;
    module->onSRATEChange();
    EXPECT_EQ(1, module->playState) << m.name;
    const StereoBuffer in = makeNoise(2048, 2, 0.5f);
    StereoBuffer out = in;
    driver.processBuffer(out, 64);
    EXPECT_TRUE(sameSamples(in.left, out.left) && sameSamples(in.right, out.right)) << m.name;

    ctx.info.setSampleRate(44100.0f);
    module->onSRATEChange();
    EXPECT_EQ(0, module->playState) << m.name;
    const StereoBuffer next = makeNoise(44100, 3, 0.5f);
    StereoBuffer played = next;
    driver.processBuffer(played, 64);
    EXPECT_TRUE(allFinite(played)) << m.name;
    EXPECT_FALSE(sameSamples(next.left, played.left)) << m.name;
}

}  // namespace testsupport
