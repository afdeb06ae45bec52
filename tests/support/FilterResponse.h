#pragma once
// Frequency sweep of a filter module as a listener hears it: the steady
// level of a sine at each chosen frequency after the module, relative to
// the sine put in (or, for a module whose gain moves, its peak level). Each
// frequency is played on a fresh module from the factory (so no frequency
// hears another's ring-out), through the
// EffectDriver in the given calling form; the first `settleSeconds` let the
// module's glides and the filter's transient pass, the gain is measured
// over the following `measureSeconds` on the left channel (the right one
// too, when asked). Header-only.
//
//   auto make = [](ZMSystemInfo& info) { ...; return module; };
//   auto db = testsupport::sineGainsDb(make, {100.0, 10000.0}, testsupport::EffectCallForm::Block);
//   EXPECT_GT(db[0] - db[1], 12.0);   // a low-pass keeps 100 Hz well above 10 kHz
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace testsupport {

struct SineGain {
    double left;   // dB
    double right;  // dB
};

// The measured part (the last measureSeconds) of a steady sine at f played
// through a fresh module from the factory, after settleSeconds.
inline StereoBuffer playSine(const EffectFactory& make, double f, EffectCallForm form, float amplitude,
                             double settleSeconds, double measureSeconds, float sampleRate) {
    const auto settle = static_cast<std::size_t>(settleSeconds * sampleRate);
    const auto measure = static_cast<std::size_t>(measureSeconds * sampleRate);
    EffectContext ctx(sampleRate);
    std::unique_ptr<ZMEffect> module = make(ctx.info);
    EffectDriver driver(*module, form);
    driver.start(static_cast<double>(settle + measure));
    StereoBuffer sine = makeSine(settle + measure, f, sampleRate, amplitude);
    driver.processBuffer(sine, 64);
    sine.left.erase(sine.left.begin(), sine.left.begin() + static_cast<long>(settle));
    sine.right.erase(sine.right.begin(), sine.right.begin() + static_cast<long>(settle));
    return sine;
}

// Gains in dB of both channels at each frequency (44.1 kHz unless told).
inline std::vector<SineGain> sineGains(const EffectFactory& make, const std::vector<double>& freqs, EffectCallForm form,
                                       float amplitude = 0.25f, double settleSeconds = 0.25,
                                       double measureSeconds = 0.25, float sampleRate = 44100.0f) {
    std::vector<SineGain> gains;
    for (double f : freqs) {
        const StereoBuffer out = playSine(make, f, form, amplitude, settleSeconds, measureSeconds, sampleRate);
        gains.push_back({toDb(sineAmplitude(out.left, f, sampleRate) / amplitude),
                         toDb(sineAmplitude(out.right, f, sampleRate) / amplitude)});
    }
    return gains;
}

// The left channel's gains in dB.
inline std::vector<double> sineGainsDb(const EffectFactory& make, const std::vector<double>& freqs, EffectCallForm form,
                                       float amplitude = 0.25f) {
    std::vector<double> db;
    for (const SineGain& g : sineGains(make, freqs, form, amplitude))
        db.push_back(g.left);
    return db;
}

// The peak level of both channels in dB relative to the sine's amplitude at
// each frequency: for a module whose gain moves (a filter an LFO opens and
// closes), the level at the top of the movement.
inline std::vector<SineGain> sinePeakGains(const EffectFactory& make, const std::vector<double>& freqs,
                                           EffectCallForm form, float amplitude = 0.25f) {
    std::vector<SineGain> gains;
    for (double f : freqs) {
        const StereoBuffer out = playSine(make, f, form, amplitude, 0.25, 0.25, 44100.0f);
        gains.push_back({toDb(peak(out.left) / amplitude), toDb(peak(out.right) / amplitude)});
    }
    return gains;
}

}  // namespace testsupport
