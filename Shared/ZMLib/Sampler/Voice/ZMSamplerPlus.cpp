/*
 * Implements the grain-sampler voice. process and processSampleNoReadyCheck raise the shared
 * data's inUse, check the voice index and the sample, and hand blocks of at most the scratch
 * length to render. render first lets startGrains launch any grains whose countdown has run out,
 * then sums the active readers of the voice. The first active reader writes straight into the
 * output and the others are mixed in through the scratch arrays. Each voice owns the readers from
 * firstGrain on and cycles nextGrain through the first min(grainsPerVoice, kGrainsPerVoice) of
 * them. init must run first, because it gives the scratch arrays their length.
 */
#include "Shared/ZMLib/Sampler/Voice/ZMSamplerPlus.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Clears both channels; a count of 0 or below writes nothing, which keeps the size_t conversion
// from wrapping.
void zero(float* left, float* right, int count) {
    if (count <= 0)
        return;
    std::memset(left, 0, sizeof(float) * static_cast<std::size_t>(count));
    std::memset(right, 0, sizeof(float) * static_cast<std::size_t>(count));
}

}  // namespace

ZMSamplerPlus::ZMSamplerPlus() = default;

void ZMSamplerPlus::init(int index, ZMSystemInfo* info, ZMSamplerPlusData* sample) {
    // A negative index counts as voice 0. The voice's readers start at index * kGrainsPerVoice:
    // with 16 per voice, voice 2 uses readers 32 to 47.
    voiceIndex = index < 0 ? 0 : index;
    firstGrain = voiceIndex * ZMSamplerPlusData::kGrainsPerVoice;
    nextGrain = static_cast<std::uint64_t>(firstGrain);
    systemInfo = info;
    data = sample;
    // Without system info, or with a control rate of 0 or below, the scratch arrays get length 0
    // and process only writes zeros.
    const int length = info && info->cRateInt > 0 ? info->cRateInt : 0;
    scratchLeft.alloc(static_cast<unsigned long>(length));
    scratchRight.alloc(static_cast<unsigned long>(length));
}

void ZMSamplerPlus::setPitch(double pitch) {
    if (!std::isfinite(pitch))
        pitch = 1.0;
    // The floor is the float 0.1 widened to double, so it lies slightly above 0.1.
    speed = std::max(pitch, static_cast<double>(0.1f));
    const std::uint64_t fileRate = data ? data->fileSampleRate.load(std::memory_order_relaxed) : 0;
    if (!systemInfo || fileRate == 0 || !(systemInfo->sampleRate > 0.0f))
        return;
    // Converts only when the file rate differs from the system rate truncated to an integer. For
    // example, a 48000 Hz file at 44100 Hz scales speed by about 1.088, computed in single
    // precision.
    if (fileRate != static_cast<std::uint64_t>(static_cast<std::int64_t>(systemInfo->sampleRate)))
        speed *= static_cast<float>(static_cast<float>(fileRate) * (1.0f / systemInfo->sampleRate));
}

void ZMSamplerPlus::startGrains(int count) {
    // The countdown is kept in the data, one per voice. It drops by the block length, and a grain
    // is due only once it reaches 0 or below.
    std::int32_t& countdown = data->grainCountdown[voiceIndex];
    countdown -= count;
    if (countdown > 0)
        return;
    const std::uint64_t used = std::min<std::uint64_t>(grainsPerVoice, ZMSamplerPlusData::kGrainsPerVoice);
    const std::uint64_t first = static_cast<std::uint64_t>(firstGrain);
    // A broken interval (negative, not a number, huge) must not stall the loop
    // or overflow the countdown.
    float interval = grainInterval;
    if (!(interval >= 0.0f))
        interval = 0.0f;
    if (interval > 1.0e9f)
        interval = 1.0e9f;
    const std::uint64_t frames = data->frames;
    const std::uint64_t length = grainLength;
    const float grainSpeed = static_cast<float>(speed);
    // Each pass starts at most one grain and adds interval + 1. With interval 882 and a countdown
    // of -2000, the passes see -2000, -1117 and -234, and the loop stops at 649.
    while (countdown <= 0) {
        // Clamps the read frame to the last frame, snaps it to its period start when the data has
        // a period table, then pulls it back so the grain fits within frames.
        std::uint64_t p = std::min<std::uint64_t>(position, frames - 1);
        if (data->periodStarts)
            p = data->periodStarts[p];
        const std::uint64_t s = std::min<std::uint64_t>(p, frames - length);
        // Pulls nextGrain back into this voice's range, for example after grainsPerVoice has
        // shrunk.
        if (nextGrain < first || nextGrain >= first + used)
            nextGrain = first;
        ZMGrainReadQV& g = data->grains[nextGrain];
        // A reader that is still playing is not restarted, but the slot still advances. A grain
        // also needs a length shorter than the sample and must end before its last frame.
        if (!g.active && length > 0 && length < static_cast<std::uint64_t>(std::max(g.sampleFrames, 0))
            && static_cast<float>(s + length) < static_cast<float>(g.sampleFrames)) {
            // Resets the window to span exactly length frames, with the reciprocal taken in single
            // precision.
            g.ZMDSPWindow::start = 0;
            g.size = static_cast<int>(length);
            g.invSize = static_cast<double>(1.0f / static_cast<float>(length));
            g.grainEnd = static_cast<std::int32_t>(length);
            g.speed = static_cast<double>(grainSpeed);
            // The start in single precision, never rounded past s: a grain
            // must end before the last frame.
            float start = static_cast<float>(s);
            // When float rounding lands above s (possible beyond 2^24 frames), this steps one
            // float toward zero.
            if (static_cast<double>(start) > static_cast<double>(s))
                start = std::nextafter(start, 0.0f);
            g.start = static_cast<double>(start);
            g.position = 0.0;
            g.active = 1;
        }
        ++nextGrain;
        if (nextGrain > first + used - 1)
            nextGrain = first;
        countdown = static_cast<std::int32_t>(static_cast<float>(countdown) + interval + 1.0f);
    }
}

void ZMSamplerPlus::render(float* left, float* right, int count) {
    // With grains off, the output holds the single value at position, and past the end it is
    // silence.
    if (grainsPerVoice == 0) {
        if (position < data->frames) {
            std::fill(left, left + count, data->left[position]);
            std::fill(right, right + count, data->right[position]);
        } else {
            zero(left, right, count);
        }
        return;
    }
    startGrains(count);
    const std::uint64_t used = std::min<std::uint64_t>(grainsPerVoice, ZMSamplerPlusData::kGrainsPerVoice);
    float* const sl = scratchLeft.data();
    float* const sr = scratchRight.data();
    bool any = false;
    for (std::uint64_t i = 0; i < used; ++i) {
        ZMGrainReadQV& g = data->grains[static_cast<std::uint64_t>(firstGrain) + i];
        if (!g.active)
            continue;
        // The first active reader overwrites the output, so no clearing is needed. Later readers
        // render into scratch, which process keeps at least count long, and are added.
        if (!any) {
            g.blockProcess(left, right, count);
            any = true;
            continue;
        }
        g.blockProcess(sl, sr, count);
        for (int k = 0; k < count; ++k) {
            left[k] += sl[k];
            right[k] += sr[k];
        }
    }
    // No reader wrote, so the buffers still hold the caller's data and must be cleared.
    if (!any)
        zero(left, right, count);
}

void ZMSamplerPlus::process(float* left, float* right, int count) {
    if (count <= 0 || !left || !right)
        return;
    if (!data || scratchLeft.empty() || scratchRight.empty()) {
        zero(left, right, count);
        return;
    }
    ZMDenormalGuard denormals;
    // inUse is raised before ready is read and lowered on both paths below.
    data->inUse.store(1);
    if (!data->ready.load() || voiceIndex >= data->voiceCount || data->frames == 0) {
        data->inUse.store(0);
        zero(left, right, count);
        return;
    }
    // The work is split into chunks of the scratch length: for example, a scratch length of 64 and
    // a count of 150 render blocks of 64, 64 and 22.
    const int block = static_cast<int>(std::min<unsigned long>(scratchLeft.size(), scratchRight.size()));
    for (int done = 0; done < count; done += block)
        render(left + done, right + done, std::min(block, count - done));
    data->inUse.store(0);
}

void ZMSamplerPlus::processSampleNoReadyCheck(float* left, float* right) {
    if (!left || !right)
        return;
    if (!data || scratchLeft.empty() || scratchRight.empty()) {
        *left = *right = 0.0f;
        return;
    }
    ZMDenormalGuard denormals;
    data->inUse.store(1);
    // Unlike process, ready is not read here, and a data object without a left channel gives
    // silence.
    if (voiceIndex >= data->voiceCount || data->frames == 0 || !data->left)
        *left = *right = 0.0f;
    else
        render(left, right, 1);
    data->inUse.store(0);
}
