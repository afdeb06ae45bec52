// The DELAY module: delay times and their texts, echoes as heard (spacing,
// decay, pitch, output modes, fades), the silent flag, tempo changes and
// option bounds.
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace zmpitchdelayqstepcairn_test {
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

namespace {

constexpr double kRate = 44100.0;
constexpr float kRestGain = 0.9921875f;  // the window at the rest phase
constexpr float kQuarter = 2.0f / 7.0f;  // "1/4" in "Sync"

enum Attr { kLeftSync = 0, kRightSync = 1, kOption = 3, kOutput = 4 };
enum Param { kDelayL = 0, kDelayR = 1, kFeedback = 2, kPitch = 3, kMix = 4 };

// A delay on its own context, driven as an effect run drives it.
struct DelayRig {
    explicit DelayRig(double tempo = 120.0) : ctx(44100.0f, tempo) {}

    void params(float delayL, float delayR, float feedback, float pitch, float mix) {
        const float v[5] = {delayL, delayR, feedback, pitch, mix};
        for (unsigned i = 0; i < 5; ++i)
            driver.setParameter(i, v[i]);
    }
    void attrs(int leftSync, int rightSync, int option, int output) {
        delay.setAttribute(kLeftSync, leftSync);
        delay.setAttribute(kRightSync, rightSync);
        delay.setAttribute(kOption, option);
        delay.setAttribute(kOutput, output);
    }
    // Runs the buffer through a fresh run in host blocks of `block`.
    StereoBuffer play(StereoBuffer in, int block = 64) {
        driver.start(static_cast<double>(in.size()));
        driver.processBuffer(in, block);
        return in;
    }

    EffectContext ctx;
    ZMPitchDelayQSTEPCAIRN delay{ZMPitchDelayQSTEPCAIRN::kFxId, ctx.info, nullptr};
    EffectDriver driver{delay};
};

// out - in: what the module added.
std::vector<float> added(const std::vector<float>& out, const std::vector<float>& in) {
    std::vector<float> d(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        d[i] = out[i] - in[i];
    return d;
}

size_t peakIndex(std::span<const float> x, size_t from, size_t to) {
    size_t best = from;
    for (size_t i = from; i < to && i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

double energy(std::span<const float> x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

// A sine burst with a Hann envelope (a clean spectrum), at `at`.
StereoBuffer hannBurst(size_t frames, size_t at, size_t length, double freq, float amplitude = 0.5f) {
    StereoBuffer b(frames);
    for (size_t i = 0; i < length && at + i < frames; ++i) {
        const double env = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (length - 1));
        const float v = static_cast<float>(amplitude * env * std::sin(2.0 * std::numbers::pi * freq * i / kRate));
        b.left[at + i] = v;
        b.right[at + i] = v;
    }
    return b;
}

}  // namespace

TEST(ZMPitchDelay, ConstructionNamesAndOptions) {
    EffectContext ctx;
    ZMPitchDelayQSTEPCAIRN delay(3, ctx.info, nullptr);
    EXPECT_STREQ("PitchDelay", delay.effectName);
    EXPECT_EQ(3, delay.id);
    const char* const names[5] = {"DelayL", "DelayR", "Feedback", "Pitch", "Mix"};
    const float values[5] = {0.75f, 0.75f, 0.5f, 0.75f, 0.75f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(names[i], delay.getParameterName(i));
        EXPECT_EQ(values[i], delay.values[i]);
        EXPECT_EQ(0.5f, delay.getDefaultValue(static_cast<int>(i)));
    }
    EXPECT_TRUE(delay.feed);
    EXPECT_TRUE(delay.silent);
    EXPECT_FALSE(delay.needsClock());
    EXPECT_EQ(176400u, delay.getLineLength());  // eight beats at 120 BPM
    EXPECT_EQ(176401u, delay.getLine(0).size());
    EXPECT_TRUE(ctx.tempoClients.isInside(&delay));

    std::vector<std::string> options;
    delay.getAttributeOptions(3, options);
    ASSERT_EQ(19u, options.size());
    EXPECT_EQ("+LP ", options[1]);  // trailing blanks kept
    EXPECT_EQ("-Comb ", options[9]);
    EXPECT_EQ("HP Q", options[18]);
    options.clear();
    delay.getAttributeOptions(0, options);
    EXPECT_EQ((std::vector<std::string>{"Sync", "SyncTP", "Free"}), options);
    options.clear();
    delay.getAttributeOptions(4, options);
    EXPECT_EQ((std::vector<std::string>{"Wet", "Wet(100%) Panned", "Wet(75%) Panned", "Wet(50%) Panned",
                                        "Wet(25%) Panned", "Dry + Feed"}),
              options);
    options.clear();
    delay.getAttributeOptions(2, options);
    EXPECT_TRUE(options.empty());
}

// Delay times in samples and their texts, as the editor shows them.
TEST(ZMPitchDelay, SyncTimesAndTexts) {
    struct Case {
        double tempo;
        unsigned mode;
        float x;
        long samples;
        const char* text;
    } cases[] = {
        {120, 0, 1.0f, 1378, "1/64"},  // "1/128" is shorter than 1028: one entry longer
        {120, 0, kQuarter, 22050, "1/4"},
        {120, 0, 0.0f, 88200, "1/1"},
        {120, 0, 0.5f, 5512, "1/16"},
        {120, 1, 0.0f, 66150, "1/2P"},
        {120, 1, 0.5f, 8268, "1/16P"},
        {240, 1, 1.0f, 1033, "1/64P"},  // "1/64T" and "1/64" are too short at 240 BPM
        {120, 2, 1.0f, 1028, "23.00 ms"},
        {120, 2, 0.0f, 22058, "500 ms"},
        {120, 2, 0.5f, 11543, "261 ms"},
        {60, 2, 0.0f, 44108, "1.00 s"},
        {120, 2, 0.99f, 1238, "28.00 ms"},
        {120, 3, 0.5f, 0, "."},
    };
    for (const Case& c : cases) {
        EffectContext ctx(44100.0f, c.tempo);
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(c.samples, getSamplesForSyncMode(c.mode, ctx.info, c.x));
        EXPECT_STREQ(c.text, getTextForSyncMode(c.mode, c.x, ctx.info));
        if (c.mode > 2)
            continue;
        ZMPitchDelayQSTEPCAIRN delay(3, ctx.info, nullptr);
        EXPECT_EQ(static_cast<float>(c.samples + 1024), delay.delayLengthFor(static_cast<int>(c.mode), c.x));
        // Each delay parameter shows its own channel's sync mode.
        delay.setAttribute(1, static_cast<int>(c.mode));
        char text[kZMValueTextSize] = "untouched";
        delay.getParameterValueString(1, c.x, text);
        EXPECT_STREQ(c.text, text);
        delay.getParameterValueString(0, 1.0f, text);
        EXPECT_STREQ(getTextForSyncMode(0, 1.0f, ctx.info), text);
    }
    EffectContext ctx;
    ZMPitchDelayQSTEPCAIRN delay(3, ctx.info, nullptr);
    char text[kZMValueTextSize] = "untouched";
    delay.getParameterValueString(2, 0.5f, text);
    EXPECT_STREQ("50.00", text);
    delay.getParameterValueString(5, 0.5f, text);
    EXPECT_STREQ("50.00", text);  // unchanged
}

// "Sync" "1/4", option "Pitch" at rest, Feedback 0.5: an impulse comes back
// every beat, each echo the one before times 0.9921875 x 0.5.
TEST(ZMPitchDelay, EchoesComeEveryBeatAndFallByWindowTimesFeedback) {
    DelayRig rig;
    rig.attrs(0, 0, 0, 0);
    rig.params(kQuarter, kQuarter, 0.5f, 0.5f, 1.0f);
    const size_t at = 1000, spacing = 22050;
    const StereoBuffer in = testsupport::makeImpulse(at + 5 * spacing, at, 0.25f);
    const StereoBuffer out = rig.play(in);
    for (int ch = 0; ch < 2; ++ch) {
        const auto echoes = added(ch == 0 ? out.left : out.right, ch == 0 ? in.left : in.right);
        size_t previousPeak = 0;
        double previousEnergy = 0.0;
        for (size_t k = 1; k <= 4; ++k) {
            const size_t start = at + k * spacing - 64;
            const size_t peak = peakIndex(echoes, start, start + 1024);
            const double e = energy(echoes, start, start + 4096);
            if (k == 1) {
                EXPECT_GE(peak, at + spacing);
                EXPECT_LT(peak, at + spacing + 8);  // the feed filter smears by a few samples only
            } else {
                EXPECT_EQ(spacing, peak - previousPeak) << "echo " << k;
                EXPECT_NEAR(20.0 * std::log10(kRestGain * 0.5), 10.0 * std::log10(e / previousEnergy), 0.01)
                    << "echo " << k;
            }
            previousPeak = peak;
            previousEnergy = e;
        }
        // Nothing between the echoes.
        EXPECT_LT(testsupport::peak(std::span<const float>(echoes).subspan(at + 8192, spacing - 9000)), 1e-5);
    }
}

// Pitch 1 raises every pass an octave, Pitch 0 lowers it an octave; the
// options "LP" to "HP Q" never shift, whatever the Pitch. The shifter reads
// through two taps that splice every 2048 / |r| samples (r the phase step:
// 1 at Pitch 1, -0.5 at Pitch 0), so a shifted tone comes back as lines
// spaced fs |r| / 2048 apart (21.5 Hz and 10.8 Hz) around the shifted
// frequency; the strongest lies within one spacing of it. For a 500 Hz
// burst that is 1016.9 Hz and 241.7 Hz. Unshifted echoes keep 500 Hz.
TEST(ZMPitchDelay, PitchAsHeard) {
    struct Case {
        int option;
        float pitch;
        double heard;
        double tolerance;
    } cases[] = {
        {0, 1.0f, 1000.0, kRate / 2048.0},
        {0, 0.0f, 250.0, 0.5 * kRate / 2048.0},
        {2, 1.0f, 1000.0, kRate / 2048.0},
        {8, 0.0f, 250.0, 0.5 * kRate / 2048.0},
        {0, 0.5f, 500.0, 2.5},
        {13, 1.0f, 500.0, 2.5},
        {14, 1.0f, 500.0, 2.5},
        {15, 1.0f, 500.0, 2.5},
        {16, 1.0f, 500.0, 2.5},
        {17, 0.0f, 500.0, 2.5},
        {18, 0.0f, 500.0, 2.5},
        {13, 0.0f, 500.0, 2.5},
        {15, 0.0f, 500.0, 2.5},
        {17, 1.0f, 500.0, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option) + " pitch " + std::to_string(c.pitch));
        DelayRig rig;
        rig.attrs(0, 0, c.option, 0);
        rig.params(kQuarter, kQuarter, 0.0f, c.pitch, 1.0f);
        const size_t at = 1000, length = 8192;
        const StereoBuffer in = hannBurst(at + 22050 + length + 4096, at, length, 500.0);
        const StereoBuffer out = rig.play(in);
        const auto echo = added(out.left, in.left);
        const auto middle = std::span<const float>(echo).subspan(at + 22050 + 2048, 4096);
        ASSERT_GT(testsupport::rms(middle), 0.0);
        EXPECT_NEAR(c.heard, testsupport::dominantFrequency(middle, kRate), c.tolerance);
        if (c.option >= ZMPitchDelayQSTEPCAIRN::kFirstUnshiftedOption) {
            EXPECT_EQ(1024.0, rig.delay.getPhaseA());
            EXPECT_EQ(0.0, rig.delay.getPhaseB());
        }
    }
}

// The feed filter by option: type, cutoff argument (from Pitch) and
// resonance (0.99 for even options, 0.08 for odd ones).
TEST(ZMPitchDelay, FeedFilterByOption) {
    struct Case {
        int option;
        float pitch;
        int type;
        float cutoff;  // the argument handed to the filter
        float resonance;
    } cases[] = {
        {0, 0.3f, 2, 1.0f, 0.99f},  {1, 0.3f, 2, 0.3f, 0.08f},  {4, 0.3f, 3, 0.3f, 0.99f},  {5, 0.5f, 0, 0.5f, 0.08f},
        {6, 0.3f, 0, 0.3f, 0.99f},  {7, 0.3f, 2, 0.7f, 0.08f},  {10, 0.3f, 3, 0.7f, 0.99f}, {12, 0.3f, 0, 0.7f, 0.99f},
        {13, 0.3f, 2, 0.3f, 0.08f}, {16, 0.3f, 3, 0.3f, 0.99f}, {18, 0.3f, 0, 0.3f, 0.99f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("option " + std::to_string(c.option));
        DelayRig rig;
        rig.attrs(0, 0, c.option, 0);
        rig.params(1.0f, 1.0f, 0.5f, c.pitch, 1.0f);
        rig.play(StereoBuffer(256));
        const ZMDirectFilter& f = rig.delay.getFeedFilter();
        EXPECT_EQ(c.type, rig.delay.getFilterTypeInUse());
        EXPECT_EQ(static_cast<unsigned>(c.type), f.getType());
        EXPECT_FLOAT_EQ(ZMDirectFilter::mapCutoff(c.cutoff), f.getCutoff());
        EXPECT_FLOAT_EQ(ZMDirectFilter::scaleResonance(c.type, c.resonance), f.getResonance());
        EXPECT_EQ(1.0, rig.delay.getFilterCrossfade().current);
    }
    // "+HP" at Pitch 0.5: the high-pass at 3327.5 Hz, the echoes unshifted.
    DelayRig rig;
    rig.attrs(0, 0, 5, 0);
    rig.params(1.0f, 1.0f, 0.5f, 0.5f, 1.0f);
    rig.play(testsupport::makeNoise(4096, 3));
    EXPECT_NEAR(3327.5f, rig.delay.getFeedFilter().getCutoff(), 0.01f);
    EXPECT_EQ(1024.0, rig.delay.getPhaseA());
}

// Until the first setAttribute(3, ...) the feed filter is the high-pass
// although the option reads "Pitch"; it still lets the input in.
TEST(ZMPitchDelay, FeedFilterIsAHighPassUntilTheFirstOption) {
    DelayRig rig;
    rig.params(1.0f, 1.0f, 0.0f, 0.0f, 1.0f);  // Pitch 0: a 20 Hz high-pass
    const StereoBuffer in = testsupport::makeImpulse(4000, 1000, 1.0f);
    const StereoBuffer out = rig.play(in);
    EXPECT_EQ(0, rig.delay.getAttribute(3));
    EXPECT_EQ(0, rig.delay.getFilterTypeInUse());
    const auto echo = added(out.left, in.left);
    EXPECT_GT(testsupport::peak(echo), 0.1);

    rig.delay.setAttribute(3, 0);
    rig.play(StereoBuffer(128));
    EXPECT_EQ(2, rig.delay.getFilterTypeInUse());
}

// Output modes: the panned modes place the echoes, "Wet" scales them.
TEST(ZMPitchDelay, OutputModesPlaceTheEchoes) {
    struct Case {
        int mode;
        float mix;
        double left;
        double right;
    } cases[] = {
        {1, 0.0f, 1.0, 0.0},  {1, 0.5f, 1.0, 1.0},   {1, 1.0f, 0.0, 1.0},     {1, 0.25f, 1.0, 0.5},
        {2, 0.0f, 0.75, 0.0}, {3, 0.25f, 0.5, 0.25}, {4, 0.75f, 0.125, 0.25}, {0, 0.3f, 0.3, 0.3},
    };
    const size_t at = 1000;
    const StereoBuffer in = testsupport::makeImpulse(at + 4096, at, 0.5f);
    auto echoPeak = [&](int mode, float mix, int channel) {
        DelayRig rig;
        rig.attrs(0, 0, 0, mode);
        rig.params(1.0f, 1.0f, 0.0f, 0.5f, mix);
        const StereoBuffer out = rig.play(in);
        const auto echo = added(channel == 0 ? out.left : out.right, channel == 0 ? in.left : in.right);
        return testsupport::peak(echo);
    };
    const double reference = echoPeak(0, 1.0f, 0);
    ASSERT_GT(reference, 0.1);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " mix " + std::to_string(c.mix));
        EXPECT_NEAR(c.left, echoPeak(c.mode, c.mix, 0) / reference, 1e-5);
        EXPECT_NEAR(c.right, echoPeak(c.mode, c.mix, 1) / reference, 1e-5);
    }
}

// "Dry + Feed" at 0.25 while feeding: dry at 0.25, the lines fed at 0.25,
// the echoes at full level; once the feed ends the dry signal is back at
// unity within 64 samples and nothing more enters the lines.
TEST(ZMPitchDelay, DryPlusFeed) {
    const size_t at = 1000, delayed = 1378;
    auto run = [&](int mode, float mix, bool endFeedAt2000) {
        DelayRig rig;
        rig.attrs(0, 0, 0, mode);
        rig.params(1.0f, 1.0f, 0.0f, 0.5f, mix);
        StereoBuffer buf(8192);
        buf.left[at] = buf.right[at] = 1.0f;
        buf.left[2064] = buf.right[2064] = 1.0f;
        rig.driver.start(8192.0);
        rig.driver.process(buf.left.data(), buf.right.data(), 2000);
        if (endFeedAt2000)
            rig.delay.endFeed();
        rig.driver.process(buf.left.data() + 2000, buf.right.data() + 2000, 8192 - 2000);
        return buf;
    };
    const StereoBuffer wet = run(0, 1.0f, false);
    const StereoBuffer dryFeed = run(5, 0.25f, true);
    for (const auto* ch : {&dryFeed.left, &dryFeed.right}) {
        EXPECT_FLOAT_EQ(0.25f, (*ch)[at]);   // the dry impulse at 0.25
        EXPECT_FLOAT_EQ(1.0f, (*ch)[2064]);  // unity 64 samples after the feed ended
    }
    const auto echoWet = std::span<const float>(wet.left).subspan(at + delayed - 8, 512);
    const auto echoDry = std::span<const float>(dryFeed.left).subspan(at + delayed - 8, 512);
    EXPECT_NEAR(0.25, testsupport::peak(echoDry) / testsupport::peak(echoWet), 1e-5);
    // The second impulse came after the feed ended: no echo of it.
    EXPECT_LT(testsupport::peak(std::span<const float>(dryFeed.left).subspan(2064 + delayed - 64, 1024)), 1e-6);
}

// A change of "DelayL" fades the left echoes out over 32 samples, switches
// and fades them in over the next 32; the right channel does not notice.
TEST(ZMPitchDelay, DelayChangeFadesOutAndIn) {
    DelayRig rig;
    rig.attrs(0, 0, 0, 0);
    rig.params(1.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    const float dc = 0.5f;
    StereoBuffer buf(16384);
    std::fill(buf.left.begin(), buf.left.end(), dc);
    std::fill(buf.right.begin(), buf.right.end(), dc);
    rig.driver.start(16384.0);
    rig.driver.process(buf.left.data(), buf.right.data(), 8192);
    rig.driver.setParameter(kDelayL, 5.0f / 7.0f);  // "1/32"
    rig.driver.process(buf.left.data() + 8192, buf.right.data() + 8192, 8192);
    EXPECT_EQ(2756.0f + 1024.0f, rig.delay.getDelayLength(0));
    EXPECT_EQ(1378.0f + 1024.0f, rig.delay.getDelayLength(1));

    // With a steady input the echo is dc x 0.9921875 x the crossfade.
    auto fade = [&](size_t i) { return (buf.left[i] - dc) / (dc * kRestGain); };
    size_t start = 8192;
    while (start < buf.size() && fade(start) > 0.9999f)
        ++start;
    ASSERT_LT(start, 8192u + 128u);
    for (size_t k = 0; k < 32; ++k) {
        EXPECT_NEAR(1.0 - (k + 1) / 32.0, fade(start + k), 1e-4) << k;
        EXPECT_NEAR((k + 1) / 32.0, fade(start + 32 + k), 1e-4) << k;
    }
    for (size_t i = 4096; i < buf.size(); ++i)
        ASSERT_NEAR(dc + dc * kRestGain, buf.right[i], 1e-5) << i;
}

// A change undone before the switch fades the echoes back in.
TEST(ZMPitchDelay, AChangeUndoneDuringTheFadeComesBack) {
    DelayRig rig;
    rig.attrs(0, 0, 0, 0);
    rig.params(1.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    auto noise = testsupport::makeNoise(8192, 4);
    rig.play(noise, 32);
    rig.delay.setParameter(kDelayL, 0.0f);  // seen by the next control tick only
    rig.driver.process(noise.left.data(), noise.right.data(), 32);
    EXPECT_EQ(0.0, rig.delay.getDelayCrossfade(0).target);  // fading out
    rig.driver.setParameter(kDelayL, 1.0f);                 // back before the switch
    rig.driver.process(noise.left.data(), noise.right.data(), 256);
    EXPECT_EQ(1.0, rig.delay.getDelayCrossfade(0).current);
    EXPECT_EQ(1378.0f + 1024.0f, rig.delay.getDelayLength(0));
}

// "Free": x = 1 echoes after 1028 samples, x = 0 after 22058 (about one
// beat); the texts show the same times.
TEST(ZMPitchDelay, FreeTimesAsHeard) {
    struct Case {
        float x;
        size_t samples;
        const char* text;
    } cases[] = {{1.0f, 1028, "23.00 ms"}, {0.0f, 22058, "500 ms"}, {0.5f, 11543, "261 ms"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DelayRig rig;
        rig.attrs(2, 2, 17, 0);  // "HP" at Pitch 0: a 20 Hz high-pass, no shifting
        rig.params(c.x, c.x, 0.0f, 0.0f, 1.0f);
        const size_t at = 1000;
        const StereoBuffer in = testsupport::makeImpulse(at + c.samples + 2048, at, 1.0f);
        const StereoBuffer out = rig.play(in);
        for (const auto* ch : {&out.left, &out.right}) {
            const auto echo = added(*ch, in.left);
            const size_t peak = peakIndex(echo, at + 1, echo.size());
            EXPECT_EQ(at + c.samples, peak);
            EXPECT_NEAR(kRestGain, echo[peak], 1e-3);
        }
        char text[kZMValueTextSize];
        rig.delay.getParameterValueString(0, c.x, text);
        EXPECT_STREQ(c.text, text);
    }
}

// With the feed clear and a silent input the silent flag is set after
// 2 x max(22000, both delay lengths) quiet samples.
TEST(ZMPitchDelay, SilentAfterTwiceTheLongestLength) {
    struct Case {
        int leftMode;
        float left;
        int rightMode;
        float right;
        int hold;
    } cases[] = {
        {0, 1.0f, 0, 1.0f, 44000},      // 1/64 both
        {0, 0.0f, 0, 0.0f, 2 * 89224},  // 1/1 both
        {0, 0.0f, 0, 1.0f, 2 * 89224}, {0, 1.0f, 1, 0.0f, 2 * (66150 + 1024)}, {2, 0.0f, 2, 0.0f, 2 * 23082},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        DelayRig rig;
        rig.attrs(c.leftMode, c.rightMode, 0, 0);
        rig.params(c.left, c.right, 0.5f, 0.5f, 1.0f);
        StereoBuffer buf(64);
        rig.driver.start(1e9);
        rig.driver.process(buf.left.data(), buf.right.data(), 64);
        EXPECT_EQ(c.hold, rig.delay.silenceHoldLength);
        rig.delay.endFeed();
        long samples = 0;
        while (!rig.delay.silent && samples < 400000) {
            std::fill(buf.left.begin(), buf.left.end(), 0.0f);
            std::fill(buf.right.begin(), buf.right.end(), 0.0f);
            rig.driver.process(buf.left.data(), buf.right.data(), 32);
            samples += 32;
        }
        EXPECT_GE(samples, c.hold);
        EXPECT_LT(samples, c.hold + 32);
    }
}

// While draining, a block that carries an echo restarts the count before
// it reaches the hold (a tail that has gone silent unfed is not played any
// more); the test does not run while fed.
TEST(ZMPitchDelay, ALouderBlockRestartsTheSilenceCount) {
    DelayRig rig;
    rig.attrs(0, 0, 0, 0);
    rig.params(1.0f, 1.0f, 0.9f, 0.5f, 1.0f);
    StereoBuffer buf(32);
    rig.driver.start(1e9);
    long t = 0;
    auto block = [&](float impulse) {
        std::fill(buf.left.begin(), buf.left.end(), 0.0f);
        std::fill(buf.right.begin(), buf.right.end(), 0.0f);
        buf.left[0] = buf.right[0] = impulse;
        rig.driver.process(buf.left.data(), buf.right.data(), 32);
        t += 32;
    };
    block(0.0f);
    rig.delay.silenceCounter = 77;
    block(1.0f);  // fed: no test
    EXPECT_EQ(77, rig.delay.silenceCounter);
    rig.delay.endFeed();
    // Echoes of the impulse at 32 come at 1410, 2788, ...
    while (t < 2788 - 64)
        block(0.0f);
    EXPECT_GT(rig.delay.silenceCounter, 1000);
    while (t < 2788 + 32)
        block(0.0f);  // the block with the second echo
    EXPECT_FALSE(rig.delay.silent);
    EXPECT_LT(rig.delay.silenceCounter, 64);
}

// A tempo rise from 60 to 240 BPM while echoing shrinks the lines under
// the write position: writes and reads stay inside, the output finite, and
// the delays move to the new tempo. A fall back grows the lines again.
TEST(ZMPitchDelay, TempoChangesKeepEverythingInsideTheLines) {
    DelayRig rig(60.0);
    rig.attrs(0, 1, 0, 0);
    rig.params(0.0f, 0.0f, 0.8f, 1.0f, 1.0f);  // "1/1" and "1/2P": the longest times, shifting up
    const unsigned slow = 8u * 44100u;
    ASSERT_EQ(slow, rig.delay.getLineLength());
    auto noise = testsupport::makeNoise(250000, 8);
    rig.play(noise, 512);
    ASSERT_GT(rig.delay.getWriteIndex(), 8u * 11025u);

    rig.ctx.info.setTempo(240.0);
    rig.delay.onBPMChange();
    const unsigned fast = 8u * 11025u;
    EXPECT_EQ(fast, rig.delay.getLineLength());
    auto checkInside = [&] {
        EXPECT_LT(rig.delay.getWriteIndex(), rig.delay.getLineLength());
        EXPECT_LE(rig.delay.getDelayLength(0), static_cast<float>(rig.delay.getLineLength()));
        EXPECT_LE(rig.delay.getDelayLength(1), static_cast<float>(rig.delay.getLineLength()));
    };
    checkInside();
    auto more = testsupport::makeNoise(512, 9);
    for (int b = 0; b < 400; ++b) {
        auto blockIn = more;
        rig.driver.processBuffer(blockIn, 512);
        ASSERT_TRUE(testsupport::allFinite(blockIn)) << b;
        ASSERT_LT(testsupport::peak(blockIn.left), 4.0) << b;
        checkInside();
    }
    EXPECT_EQ(4.0f * 11025.0f + 1024.0f, rig.delay.getDelayLength(0));
    EXPECT_EQ(3.0f * 11025.0f + 1024.0f, rig.delay.getDelayLength(1));

    rig.ctx.info.setTempo(60.0);
    rig.delay.onBPMChange();
    EXPECT_EQ(slow, rig.delay.getLineLength());
    EXPECT_EQ(slow + 1, rig.delay.getLine(1).size());
    rig.play(testsupport::makeNoise(1024, 10), 512);
    EXPECT_EQ(4.0f * 44100.0f + 1024.0f, rig.delay.getDelayLength(0));
}

// Options outside their lists: the sync and output modes are brought into
// their lists; attribute 3 keeps options from 19 on (with their filter
// types) and counts a negative one as 0.
TEST(ZMPitchDelay, OptionsOutsideTheirLists) {
    struct Case {
        int index;
        int value;
        int stored;
        int filterType;  // after a few ticks; -1: not checked
    } cases[] = {
        {0, -3, 0, -1}, {0, 7, 2, -1},  {1, 3, 2, -1},  {4, 9, 5, -1},  {4, -1, 0, -1}, {3, -5, 0, 2},
        {3, 20, 20, 0}, {3, 22, 22, 0}, {3, 24, 24, 1}, {3, 26, 26, 1}, {2, 5, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        DelayRig rig;
        rig.delay.setAttribute(c.index, c.value);
        EXPECT_EQ(c.stored, rig.delay.getAttribute(c.index));
        auto noise = testsupport::makeNoise(2048, 2);
        noise = rig.play(noise);
        EXPECT_TRUE(testsupport::allFinite(noise));
        if (c.filterType >= 0) {
            EXPECT_EQ(c.filterType, rig.delay.getFilterTypeInUse());
        }
    }
    // Above 26 the filter type stays what it was.
    DelayRig rig;
    rig.delay.setAttribute(3, 3);
    rig.delay.setAttribute(3, 40);
    EXPECT_EQ(40, rig.delay.getAttribute(3));
    rig.play(StereoBuffer(256));
    EXPECT_EQ(3, rig.delay.getFilterTypeInUse());
}

// The output limiter divides an echo by its envelope once that passes 1;
// the envelope moves toward |echo| by the factor 0.01^(200 / fs) per sample
// (a fall to 1 % in 200 / fs seconds, about 4.5 ms), at the rate the module
// runs at. A loud noise burst (peak 4) is echoed once (feedback 0, no pitch
// shift): its echo against the unlimited echo of the same burst at 1/64
// the level gives the envelope per sample, and every step of the envelope
// the factor.
TEST(ZMPitchDelay, TheLimiterEnvelopeMovesByItsConstantAtEveryRate) {
    for (const float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        const auto echoOf = [rate](float amplitude) {
            DelayRig rig;
            if (rate != 44100.0f) {
                rig.ctx.info.setSampleRate(rate);
                rig.delay.onSRATEChange();
            }
            rig.attrs(0, 0, 13, 0);  // "LP", fully open: no shift
            rig.params(kQuarter, kQuarter, 0.0f, 1.0f, 1.0f);
            const StereoBuffer burst = testsupport::makeNoise(4096, 31, amplitude);
            const auto beat = static_cast<size_t>(rig.ctx.info.samplesPerBeat);
            StereoBuffer in(beat + 4096 + 512);
            std::copy(burst.left.begin(), burst.left.end(), in.left.begin());
            std::copy(burst.right.begin(), burst.right.end(), in.right.begin());
            const StereoBuffer out = rig.play(in);
            const auto echo = added(out.left, in.left);
            return std::vector<float>(echo.begin() + static_cast<std::ptrdiff_t>(beat), echo.end());
        };
        const std::vector<float> limited = echoOf(4.0f);
        const std::vector<float> small = echoOf(4.0f / 64.0f);
        const double expected = std::pow(0.01, 199.99998 / static_cast<double>(static_cast<int>(rate)));
        std::vector<double> factors;
        double previous = 0.0;  // the envelope at the sample before, 0 while unknown
        double loudest = 0.0;
        for (size_t i = 0; i < limited.size(); ++i) {
            const double raw = 64.0 * small[i];
            const double e = std::fabs(raw);
            loudest = std::max(loudest, std::fabs(static_cast<double>(limited[i])));
            // The envelope is known where the echo was limited.
            const double envelope =
                std::fabs(raw) > 1e-3 && std::fabs(limited[i]) < std::fabs(raw) * (1.0 - 1e-4) ? raw / limited[i] : 0.0;
            if (envelope > 1.0 && previous > 1.0 && std::fabs(previous - e) > 0.25)
                factors.push_back((envelope - e) / (previous - e));
            previous = envelope;
        }
        ASSERT_GT(factors.size(), 1000u);
        std::nth_element(factors.begin(), factors.begin() + factors.size() / 2, factors.end());
        EXPECT_NEAR(expected, factors[factors.size() / 2], 1e-4);
        EXPECT_LT(loudest, 4.0);  // the unlimited echo reaches almost 4
    }
}

// Feedback 1 under endless full-scale noise: the echoes pile up in the
// lines, but the limiter holds the echo's envelope (its mean magnitude over
// a few milliseconds) at 1, so the output does not grow. Single peaks stand
// out of the envelope, by at most 1 / (1 - c): the envelope moves by the
// factor c toward |echo| at every sample.
TEST(ZMPitchDelay, FeedbackOneStaysBoundedUnderFullScaleNoise) {
    DelayRig rig;
    rig.attrs(0, 0, 13, 0);
    rig.params(1.0f, 1.0f, 1.0f, 1.0f, 1.0f);  // "1/64": many passes
    const StereoBuffer in = testsupport::makeNoise(20 * 44100, 12, 1.0f);
    const StereoBuffer out = rig.play(in, 512);
    ASSERT_TRUE(testsupport::allFinite(out));
    for (int ch = 0; ch < 2; ++ch) {
        const auto echo = added(ch == 0 ? out.left : out.right, ch == 0 ? in.left : in.right);
        // Mean magnitude over 5 ms windows, once the lines have filled.
        double highest = 0.0;
        for (size_t at = 44100; at + 220 <= echo.size(); at += 220) {
            double sum = 0.0;
            for (size_t i = at; i < at + 220; ++i)
                sum += std::fabs(echo[i]);
            highest = std::max(highest, sum / 220.0);
        }
        EXPECT_LT(highest, 1.1) << ch;
        EXPECT_GT(highest, 0.5) << ch;  // the echoes are there
        const double c = std::pow(0.01, 199.99998 / 44100.0);
        EXPECT_LT(testsupport::peak(echo), 1.0 / (1.0 - c)) << ch;
        const auto second = [&](size_t s) { return std::span<const float>(echo).subspan(s * 44100, 44100); };
        EXPECT_NEAR(testsupport::toDb(testsupport::rms(second(19)) / testsupport::rms(second(2))), 0.0, 0.5) << ch;
    }
}

}  // namespace zmpitchdelayqstepcairn_test
