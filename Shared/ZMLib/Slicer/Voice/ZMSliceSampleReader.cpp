/*
 * Plays one sampler voice. start and startPlain check the stretch through begin, set speed from
 * the semitone table times the rate ratio, and derive the envelope steps and hold count from the
 * output length. process renders a block by alternating two paths. quietRun measures how many
 * samples can pass with no fade, end, interpolation wrap or hold expiry, and playRun renders those
 * samples quickly. One sample at a time then applies the end fades and advances the
 * attack-hold-release state. position is stored back after every block, and active is cleared once
 * the voice ends.
 */
#include "Shared/ZMLib/Slicer/Voice/ZMSliceSampleReader.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN and infinities become 0; other values are clamped to 0 ... 1.
float proportion(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Output samples a stretch of frames lasts at a rate ratio: frames / ratio,
// 0 for a ratio that is not positive and finite.
std::uint64_t outputLength(unsigned long frames, float rateRatio) {
    // The negated comparison also rejects NaN, as well as zero and negative ratios.
    if (!(rateRatio > 0.0f) || !std::isfinite(rateRatio))
        return 0;
    const double n = (1.0 / static_cast<double>(rateRatio)) * static_cast<double>(frames);
    // For example, 1000 frames at ratio 0.5 give 2000 output samples. A length of 9e18 or more is
    // returned as 0, which begin treats as nothing to play.
    return n < 9.0e18 ? static_cast<std::uint64_t>(n) : 0;
}

}  // namespace

std::uint64_t ZMSliceSampleReader::indexAt(double position, std::uint64_t frames) {
    // Zero, negative and NaN positions give 0. With frames 100, position 42.9 gives 42 and
    // position 150.7 gives 99.
    if (frames == 0 || !(position > 0.0))
        return 0;
    const double last = static_cast<double>(frames - 1);
    return position >= last ? frames - 1 : static_cast<std::uint64_t>(position);
}

bool ZMSliceSampleReader::begin(float* leftArg, float* rightArg, unsigned long framesArg, float rateRatio) {
    // Deactivating first means a rejected start leaves the voice ended rather than still playing
    // its previous stretch.
    active.store(false, std::memory_order_relaxed);
    state = kEnded;
    const std::uint64_t out = outputLength(framesArg, rateRatio);
    if (!leftArg || !rightArg || framesArg == 0 || out == 0)
        return false;
    left = leftArg;
    right = rightArg;
    frames = framesArg;
    remaining = out;
    return true;
}

void ZMSliceSampleReader::start(float pitch, float attack, float release, float volumeArg, float hold, bool reverse,
                                float* leftArg, float* rightArg, unsigned long framesArg, ZMSystemInfo& info,
                                float rateRatio) {
    if (!begin(leftArg, rightArg, framesArg, rateRatio))
        return;
    attack = proportion(attack);
    release = proportion(release);
    hold = proportion(hold);
    // The offset maps pitch onto table rows 0 ... 256. Pitch 0.5 gives p 128.5 and n 128, and the
    // ratio is row 128's first column plus 0.5 times its second. On the top row only the first
    // column is used.
    const float p = (std::isfinite(pitch) ? std::clamp(pitch, -128.0f, 128.0f) : 0.0f) + 128.0f;
    const int n = std::min(static_cast<int>(p), ZMSystemInfo::kNumSemitoneRatios - 1);
    float ratio = info.semitoneRatios[n][0];
    if (n + 1 < ZMSystemInfo::kNumSemitoneRatios)
        ratio += (p - static_cast<float>(n)) * info.semitoneRatios[n][1];
    speed = ratio * rateRatio;
    // A reverse play starts on the last frame and moves with negative speed.
    position.store(reverse ? static_cast<double>(frames - 1) : 0.0, std::memory_order_relaxed);
    if (reverse)
        speed = -speed;
    volume = std::isfinite(volumeArg) ? volumeArg : 0.0f;
    level = 0.0f;
    state = kAttack;

    const auto rem = static_cast<std::int64_t>(remaining);
    // The attack lasts at least 1 sample: 40 plus a share of remaining minus 80. With remaining
    // 1080, attack 0.5, hold 0.5 and release 0.5 this gives a 540, h 250 (holdCount 251) and r 144
    // (from 289 times 0.5), so releaseStep is -1/144.
    const float a = std::max(static_cast<float>(rem - 80) * attack + 40.0f, 1.0f);
    attackStep = 1.0f / a;
    const auto ai = static_cast<std::int64_t>(a);
    const auto h = std::max<std::int64_t>(static_cast<std::int64_t>(static_cast<float>(rem - ai - 40) * hold), 0);
    holdCount = static_cast<std::uint64_t>(h) + 1;
    auto r = static_cast<std::int64_t>(static_cast<float>(rem - ai - h - 1) * release);
    // A release of 0, or no room left for one, falls back to a 40-sample fade.
    if (r <= 0)
        r = kFadeSamples;
    releaseStep = -1.0f / static_cast<float>(r);
    active.store(true, std::memory_order_relaxed);
}

void ZMSliceSampleReader::startPlain(float* leftArg, float* rightArg, unsigned long framesArg, ZMSystemInfo& info,
                                     float rateRatio) {
    if (!begin(leftArg, rightArg, framesArg, rateRatio))
        return;
    // The centre row gives the unshifted pitch; no fractional interpolation is applied.
    speed = info.semitoneRatios[ZMSystemInfo::kSemitoneCenter][0] * rateRatio;
    position.store(0.0, std::memory_order_relaxed);
    volume = 1.0f;
    level = 0.0f;
    state = kAttack;
    attackStep = kFadeStep;
    releaseStep = -kFadeStep;
    // The hold takes what the two 40-sample fades leave. For example, remaining 1000 gives
    // holdCount 921.
    const auto h = static_cast<std::int64_t>(remaining) - 2 * kFadeSamples;
    holdCount = static_cast<std::uint64_t>(std::max<std::int64_t>(h, 0)) + 1;
    active.store(true, std::memory_order_relaxed);
}

void ZMSliceSampleReader::softQuit() {
    state = kRelease;
    // Scaling by the current level makes the fall from any level take 40 samples. Level 0.5 steps
    // by -0.0125.
    releaseStep = level * -kFadeStep;
}

std::int64_t ZMSliceSampleReader::quietRun(double pos, double fadeFrom, double end, int samples) const {
    // Reads stay inside 0 ... fadeFrom (no fade, no wrap, no end) while the
    // position moves at most |speed| plus a bound on the rounding of each
    // double addition per sample; two samples of margin cover the rounding
    // of the division.
    if (!(pos >= 0.0 && pos <= fadeFrom) || remaining <= static_cast<std::uint64_t>(kFadeSamples))
        return 0;
    const double s = speed;
    // The stride adds a bound on double rounding to |speed|, so steps cannot overestimate the
    // distance.
    const double stride = std::fabs(s) + (end + std::fabs(s)) * 0x1p-50;
    const double steps = (s > 0.0 ? fadeFrom - pos : pos) / stride;
    if (!(steps > 3.0))
        return 0;
    // Two samples of margin are kept. With pos 0, speed 1, fadeFrom 960 and 256 samples, steps is
    // just under 960 and the run is 258 - 2 = 256.
    auto run = static_cast<std::int64_t>(std::min(steps, static_cast<double>(samples) + 2.0)) - 2;
    run = std::min<std::int64_t>(run, static_cast<std::int64_t>(std::min<std::uint64_t>(
                                          remaining - kFadeSamples, static_cast<std::uint64_t>(samples))));
    // Capping at holdCount - 1 leaves the last hold count to the per-sample path, which switches
    // the state to release.
    if (state == kHold)
        run = std::min<std::int64_t>(run, static_cast<std::int64_t>(std::min<std::uint64_t>(
                                              holdCount - 1, static_cast<std::uint64_t>(samples))));
    return run;
}

int ZMSliceSampleReader::playRun(float* outLeft, float* outRight, int k, int stop, double& pos, float& g, bool& ended) {
    // Every read is whole (index below frames - 1), unfaded, and neither
    // the end of the stretch nor of the output is reached.
    const float* const l = left;
    const float* const r = right;
    const double s = speed;
    double p = pos;
    float gain = g;
    const int first = k;
    // Each read interpolates frames i and i + 1; quietRun keeps p below fadeFrom, so i + 1 stays
    // inside the buffer.
    auto add = [&](int at) {
        const auto i = static_cast<std::int64_t>(p);
        const float t = static_cast<float>(p - static_cast<double>(i));
        outLeft[at] += (l[i] + (l[i + 1] - l[i]) * t) * gain;
        outRight[at] += (r[i] + (r[i + 1] - r[i]) * t) * gain;
        p += s;
    };
    if (state == kAttack || state == kRelease) {
        // The level moves each sample; the stage ends where the attack
        // reaches 1 (holding at the volume) or the release 0 (silent).
        const bool rising = state == kAttack;
        const float step = rising ? attackStep : releaseStep;
        const float v = volume;
        float lv = level;
        while (k < stop) {
            add(k++);
            lv += step;
            // At the crossing the level is clamped: an attack moves to hold at full volume, and a
            // release ends the voice.
            if (rising ? lv >= 1.0f : !(lv > 0.0f)) {
                lv = rising ? 1.0f : 0.0f;
                state = rising ? kHold : kEnded;
                ended = !rising;
                gain = v;
                break;
            }
            gain = lv * v;
        }
        level = lv;
    } else {
        for (; k < stop; ++k)
            add(k);
        // Only hold counts down here; attack and release counts are carried in the level itself.
        if (state == kHold)
            holdCount -= static_cast<std::uint64_t>(k - first);
    }
    remaining -= static_cast<std::uint64_t>(k - first);
    pos = p;
    g = gain;
    return k;
}

bool ZMSliceSampleReader::process(float* outLeft, float* outRight, int samples) {
    if (samples < 1)
        return true;
    if (!active.load(std::memory_order_relaxed))
        return false;
    double pos = position.load(std::memory_order_relaxed);
    const auto n = static_cast<std::int64_t>(frames);
    const double end = static_cast<double>(frames);
    // fadeFrom is where the last 40 frames of the stretch begin.
    const double fadeFrom = static_cast<double>(n - kFadeSamples);
    // g is the gain of the next sample: envelope level times volume.
    float g = level * volume;
    bool ended = false;
    int k = 0;
    while (k < samples && !ended) {
        // Stretches without an event take the short path; the samples at a
        // fade, an envelope stage change or an end take the full one.
        const std::int64_t run = quietRun(pos, fadeFrom, end, samples - k);
        if (run > 0) {
            k = playRun(outLeft, outRight, k, k + static_cast<int>(run), pos, g, ended);
            continue;
        }
        const std::uint64_t i = indexAt(pos, frames);
        // The last frame interpolates toward frame 0, so reads never go past the buffer.
        const std::uint64_t j = i + 1 < frames ? i + 1 : 0;
        const float t = static_cast<float>(pos - static_cast<double>(i));
        float e = 1.0f;
        // The gain falls by 1/40 per whole frame past fadeFrom. With frames 1000 and pos 980.3, e
        // is 1 - 0.025 * 20 = 0.5.
        if (pos > fadeFrom)
            e = 1.0f - kFadeStep * static_cast<float>(static_cast<std::int64_t>(pos) - (n - kFadeSamples));
        // In the last 40 output samples the gain is scaled by remaining / 40; remaining 10 gives
        // 0.25.
        const float gain = remaining > static_cast<std::uint64_t>(kFadeSamples)
                               ? e * g
                               : e * g * kFadeStep * static_cast<float>(remaining);
        outLeft[k] += (left[i] + (left[j] - left[i]) * t) * gain;
        outRight[k] += (right[i] + (right[j] - right[i]) * t) * gain;
        ++k;
        pos += speed;
        // The voice ends once the position leaves 0 ... frames.
        if (pos >= end || pos < 0.0) {
            ended = true;
            break;
        }
        // The post-decrement ends the voice right after the sample rendered with remaining 1.
        if (remaining-- == 1) {
            ended = true;
            break;
        }
        if (state == kRelease) {
            level += releaseStep;
            if (level > 0.0f) {
                g = level * volume;
            } else {
                level = 0.0f;
                state = kEnded;
                ended = true;
                break;
            }
        } else if (state == kHold) {
            // After the last hold sample the state turns to release with the level still 1, so the
            // release starts from full.
            if (holdCount-- == 1)
                state = kRelease;
        } else if (state == kAttack) {
            level += attackStep;
            if (level >= 1.0f) {
                level = 1.0f;
                state = kHold;
                g = volume;
            } else {
                g = level * volume;
            }
        }
    }
    position.store(pos, std::memory_order_relaxed);
    if (ended) {
        // An ended voice is inactive, so the next process returns false without adding anything.
        active.store(false, std::memory_order_relaxed);
        return false;
    }
    return true;
}
