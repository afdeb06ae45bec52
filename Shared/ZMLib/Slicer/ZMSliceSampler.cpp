/*
 * Runs a slice sampler whose layers each point at a shared sample slot and carry a sorted list of
 * slice markers and a play range. The main thread loads files, slices them and reads and writes
 * chunks. The audio thread triggers and renders voices. The two threads meet through the loading
 * and audioBusy flags, which work as a hand-over; the main thread also posts request bits that the
 * audio thread consumes at its next entry. A chunk read checks every record before it changes
 * anything. It then reloads each layer's file, falling back to a folder search by file name when
 * the stored path no longer loads.
 */
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"

#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMCopyHelper.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace {

// Stands for a layer with no file, both in the layer path and name arrays and in chunks.
constexpr const char* kEmpty = "empty";
// Paths the file search builds are at most this long.
constexpr std::size_t kMaxSearchPath = 1023;

// NaN, infinities and denormals in a sample would reach every voice that
// reads them; they play as silence.
void sanitize(float* x, std::uint64_t n) {
    // Any value below the smallest normal float, which covers denormals and both zeros, becomes 0.
    for (std::uint64_t i = 0; i < n; ++i) {
        const float v = x[i];
        if (!std::isfinite(v) || std::fabs(v) < std::numeric_limits<float>::min())
            x[i] = 0.0f;
    }
}

// One row of the transient detector's settings.
struct SensRow {
    // These are interpolated between rows by doSensSlice; the fourth row equals the third, so the
    // lerp at the top of the range reads a valid next row.
    float holdOffMs, lookBackMs, ratio, difference;
};
constexpr SensRow kSensRows[4] = {
    {120.0f, 22.0f, 4.0f, 0.4f},
    {88.0f, 16.0f, 1.0f, 0.2f},
    {36.0f, 12.0f, 0.05f, 0.01f},
    {36.0f, 12.0f, 0.05f, 0.01f},
};

// A layer record as read, before anything is applied.
struct LayerRecord {
    // Each field is read as an unsigned 32-bit value from the chunk and widened here.
    std::uint64_t markers[ZMSliceSampler::kMarkers];
    std::uint64_t count;
    std::uint64_t start, end;
    std::string path;
};

}  // namespace

// Holds the hand-over for a scope; ok() tells whether it was had.
class ZMSliceSampler::Hold {
public:
    // Calls acquire in the constructor; the destructor gives the hold back only when acquire
    // succeeded.
    explicit Hold(ZMSliceSampler& s) : s_(s), ok_(s.acquire()) {}
    ~Hold() {
        if (ok_)
            s_.releaseHold();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool ok() const { return ok_; }

private:
    ZMSliceSampler& s_;
    bool ok_;
};

// noRegister is true for clones, which are never added to or removed from the system's init
// modules.
ZMSliceSampler::ZMSliceSampler(ZMSystemInfo& infoArg, unsigned long initLayerArg, bool noRegisterArg)
    : ZMInitInterface(initLayerArg),
      noRegister(noRegisterArg),
      info(&infoArg) {
    // Uses a block size of at least 1, so the output buffers and the memsets in process never work
    // on zero floats.
    blockSize = std::max(1, static_cast<int>(info->blockSize));
    outLeft = ZMAlocAlignedFloat(static_cast<unsigned long>(blockSize));
    outRight = ZMAlocAlignedFloat(static_cast<unsigned long>(blockSize));
    if (outLeft)
        std::memset(outLeft, 0, sizeof(float) * static_cast<std::size_t>(blockSize));
    if (outRight)
        std::memset(outRight, 0, sizeof(float) * static_cast<std::size_t>(blockSize));
    for (int l = 0; l < kLayers; ++l) {
        layerSlot[l] = kNoSlot;
        rateRatio[l] = 1.0f;
        layerNames[l] = kEmpty;
        layerPaths[l] = kEmpty;
    }
    if (!noRegister)
        info->addInitModule(static_cast<ZMInitInterface*>(this));
}

ZMSliceSampler::~ZMSliceSampler() {
    if (!noRegister)
        info->removeInitModule(static_cast<ZMInitInterface*>(this));
    ZMDeAlocAligned(outLeft);
    ZMDeAlocAligned(outRight);
}

// Sleeps for one millisecond; this is the wait that acquire repeats between checks.
void ZMSliceSampler::defaultSleep() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The hold nests: an inner call, such as loadFile inside a chunk read, only raises the depth. The
// outer call sets loading before it checks audioBusy, while enterAudio sets audioBusy before it
// checks loading. With these sequentially consistent atomics, at least one side sees the other, so
// the two threads never both go ahead. After kMaxWaits sleeps it gives up and clears loading
// again.
bool ZMSliceSampler::acquire() {
    if (holdDepth > 0) {
        ++holdDepth;
        return true;
    }
    loading.store(true);
    for (int waits = 0; audioBusy.load(); ++waits) {
        if (waits >= kMaxWaits) {
            loading.store(false);
            return false;
        }
        sleepOneMs();
    }
    holdDepth = 1;
    return true;
}

// Only the outermost release clears loading and lets the audio thread back in.
void ZMSliceSampler::releaseHold() {
    if (--holdDepth == 0)
        loading.store(false);
}

// Clears the active list as well as each voice's flag, and ends whole-range play.
void ZMSliceSampler::stopVoices() {
    for (ZMSliceSampleReader& v : voices)
        v.active.store(false, std::memory_order_relaxed);
    activeCount = 0;
    fullPlay.store(0.0f, std::memory_order_relaxed);
}

// On entry it drains the request bits in one exchange, so each posted stop or range end is acted
// on once. When it returns false, the caller must not touch voices or slots.
bool ZMSliceSampler::enterAudio() {
    audioBusy.store(true);
    if (loading.load()) {
        audioBusy.store(false);
        return false;
    }
    const std::uint32_t r = requests.exchange(0, std::memory_order_acquire);
    if (r & kStopVoices)
        stopVoices();
    if (r & kEndWholeRange)
        fullPlay.store(0.0f, std::memory_order_relaxed);
    return true;
}

void ZMSliceSampler::publish() {
    const int l = currentLayer.load(std::memory_order_relaxed);
    // For example, a layer with 0 markers publishes -1 and one with 5 publishes 4.
    info->lastSliceIndex = static_cast<float>(markerCount[l].load(std::memory_order_relaxed)) - 1.0f;
}

void ZMSliceSampler::undo() {
    if (info->undoManager)
        info->undoManager->createUndo(static_cast<ZMChunkableClass*>(this));
}

// Copies all kMarkers values, including those past count, so unused entries keep their values too.
void ZMSliceSampler::storeMarkers(int layer, const std::uint64_t* values, std::uint64_t count) {
    for (int k = 0; k < kMarkers; ++k)
        markers[layer][k].store(values[k], std::memory_order_relaxed);
    markerCount[layer].store(count, std::memory_order_relaxed);
}

// Sorts only the first count markers, capped at kMarkers; entries after them stay where they are.
void ZMSliceSampler::sortMarkers(int layer) {
    std::uint64_t m[kMarkers];
    for (int k = 0; k < kMarkers; ++k)
        m[k] = markers[layer][k].load(std::memory_order_relaxed);
    const auto count = std::min<std::uint64_t>(markerCount[layer].load(std::memory_order_relaxed), kMarkers);
    std::sort(m, m + count);
    storeMarkers(layer, m, count);
}

// Markers past the end are pulled to frames. For example, with frames 1000, start 1200 becomes 0;
// with start 500 and end 400 the range becomes the whole sample, 0 to 1000.
void ZMSliceSampler::validateLayer(int layer) {
    const std::uint64_t frames = frameCount[layer];
    for (auto& m : markers[layer])
        m.store(std::min(m.load(std::memory_order_relaxed), frames), std::memory_order_relaxed);
    sortMarkers(layer);
    std::uint64_t start = rangeStart[layer].load(std::memory_order_relaxed);
    std::uint64_t end = rangeEnd[layer].load(std::memory_order_relaxed);
    if (start >= frames)
        start = 0;
    if (end > frames)
        end = frames > 0 ? frames - 1 : 0;
    if (end <= start) {
        start = 0;
        end = frames;
    }
    rangeStart[layer].store(start, std::memory_order_relaxed);
    rangeEnd[layer].store(end, std::memory_order_relaxed);
}

// ---- Loading ----------------------------------------------------------------

bool ZMSliceSampler::loadFile(const char* pathArg, bool restoring, int layer, bool withDialog, unsigned char* /*data*/,
                              unsigned long /*size*/) {
    // A negative layer means the current layer.
    if (layer < 0)
        layer = currentLayer.load(std::memory_order_relaxed);
    if (layer >= kLayers)
        return false;
    std::string path = pathArg ? pathArg : "";
    if (withDialog) {
        // The dialog runs on the plug-in the undo manager holds; without one
        // there is no dialog and the layer is kept.
        if (!info->undoManager)
            return false;
        ZMFileChooser chooser(info->undoManager->getPluginBase());
        chooser.addAudioTypes();
        path.clear();
        // A chooser result of "EMPTY" is treated like a cancel.
        if (!chooser.load(path, "audiofilepath") || path == "EMPTY")
            return false;
    }
    // Stays false while the load runs and is set from its result afterwards.
    info->sliceLoaded = false;
    Hold hold(*this);
    if (!hold.ok())
        return false;
    // loadHeld needs the hold, since it frees and fills slots that the audio thread reads.
    const bool loaded = loadHeld(path, restoring, layer);
    info->sliceLoaded = loaded;
    return loaded;
}

bool ZMSliceSampler::loadHeld(const std::string& path, bool restoring, int layer) {
    // The layer is marked not ready and voices are stopped before its slot changes, so no voice
    // keeps reading buffers that are about to be freed.
    layerReady[layer].store(false, std::memory_order_relaxed);
    stopVoices();
    const std::uint64_t previous = layerSlot[layer];
    // An empty path empties the layer and reports false.
    if (path.empty()) {
        if (previous < kSlots)
            sampleSlots[previous].release();
        layerSlot[layer] = kNoSlot;
        changeCount.fetch_add(1, std::memory_order_relaxed);
        publish();
        return false;
    }
    // A restore skips the undo entry and, in succeed, the automatic slicing, so stored markers
    // survive.
    if (!restoring)
        undo();
    layerPaths[layer] = path;
    layerNames[layer] = getFileNameWithoutExtension(path);
    rangeStart[layer].store(0, std::memory_order_relaxed);
    rangeEnd[layer].store(0, std::memory_order_relaxed);
    changeCount.fetch_add(1, std::memory_order_relaxed);

    // Every load that succeeds releases the layer's previous slot, also a
    // restoring one (a hit on the same slot gave it a second count above); a
    // chunk read gives its layers up before it loads them.
    auto succeed = [&](std::uint64_t slot, bool shared) {
        // For example, a layer on slot 2 that reloads the same file gets a hit that raises the
        // count from 1 to 2; because the slot is shared, the release brings it back to 1. A fresh
        // load into the layer's own slot already set the count to 1, so nothing is released.
        if (previous < kSlots && (shared || previous != slot))
            sampleSlots[previous].release();
        layerSlot[layer] = slot;
        layerReady[layer].store(true, std::memory_order_relaxed);
        validateLayer(layer);
        publish();
        if (!restoring)
            doSensSlice(sensitivity);
        return true;
    };

    // First choice: a slot already holding this path is shared, and the file is not read again.
    for (std::uint64_t s = 0; s < kSlots; ++s) {
        ZMSliceAudioData& slot = sampleSlots[s];
        if (slot.hasBuffers() && slot.path == path) {
            ++slot.count;
            frameCount[layer] = slot.frames;
            rangeEnd[layer].store(slot.frames, std::memory_order_relaxed);
            rateRatio[layer] = slot.rateRatio;
            return succeed(s, true);
        }
    }

    // Next choice is an empty slot, then a loaded slot no layer counts, then the layer's own slot
    // if it is the only user. Otherwise the load fails and the layer is left unchanged.
    std::uint64_t chosen = kNoSlot;
    for (std::uint64_t s = 0; s < kSlots && chosen == kNoSlot; ++s)
        if (!sampleSlots[s].hasBuffers())
            chosen = s;
    for (std::uint64_t s = 0; s < kSlots && chosen == kNoSlot; ++s)
        if (sampleSlots[s].count == 0) {
            sampleSlots[s].free();
            chosen = s;
        }
    // The layer's own slot, when no other layer uses it.
    if (chosen == kNoSlot && previous < kSlots && sampleSlots[previous].count <= 1)
        chosen = previous;
    if (chosen == kNoSlot)
        return false;
    ZMSliceAudioData& slot = sampleSlots[chosen];
    // A slot still counted for this layer is given up by the layer now.
    const std::uint32_t keptCount = chosen == previous ? 0 : slot.count;
    // Any failure after a slot is chosen empties that slot. A foreign slot keeps its count; the
    // layer's own slot is detached from the layer.
    auto fail = [&]() {
        slot.free();
        slot.count = keptCount;
        if (chosen == previous)
            layerSlot[layer] = kNoSlot;
        frameCount[layer] = 0;
        publish();
        return false;
    };

    ZMAudioFiles files;
    std::string title;
    // A zero frame count or a missing audio file object counts as a failed open.
    const std::uint32_t frames = files.openFile(path.c_str(), title, 44100.0f);
    if (frames == 0 || !files.audioFile)
        return fail();
    const std::uint32_t fileRate = files.audioFile->sampleRate;
    if (fileRate == 0)
        return fail();
    if (!title.empty())
        layerNames[layer] = title;
    // The ratio compares the file's rate with the system's; for example, a 48000 Hz file on a
    // 44100 Hz system gives about 1.088.
    const float ratio = static_cast<float>(fileRate) / info->sampleRate;
    // The slot is emptied before the new allocation, even when allocate would do it, so a reused
    // slot drops its old path and count right away.
    slot.free();
    if (!slot.allocate(frames))
        return fail();
    float* channels[2] = {slot.left, slot.right};
    if (!files.audioFile->getData(channels))
        return fail();
    sanitize(slot.left, frames);
    sanitize(slot.right, frames);
    // Short files are rejected after their data has been read. At 44100 or 48000 Hz, 44100 / 14700
    // and 48000 / 14700 both give 3 in integer division, so files of 3648 frames or fewer fail.
    if (static_cast<std::uint64_t>(frames) <= static_cast<std::uint64_t>(fileRate / 14700) * 1216)
        return fail();
    slot.path = path;
    slot.rateRatio = ratio;
    slot.count = 1;
    frameCount[layer] = frames;
    rangeEnd[layer].store(frames, std::memory_order_relaxed);
    rateRatio[layer] = ratio;
    return succeed(chosen, false);
}

// ---- Slicing ----------------------------------------------------------------

void ZMSliceSampler::doSensSlice(float s) {
    const int l = currentLayer.load(std::memory_order_relaxed);
    const std::uint64_t slotIndex = layerSlot[l];
    if (!layerReady[l].load(std::memory_order_relaxed) || slotIndex >= kSlots || !sampleSlots[slotIndex].hasBuffers())
        return;
    const ZMSliceAudioData& slot = sampleSlots[slotIndex];
    // The slicer only posts a stop request, because voices belong to the audio thread.
    requests.fetch_or(kStopVoices, std::memory_order_release);
    undo();

    // The ring buffer holds one second of envelope values at the system rate, with at least one
    // entry.
    const auto ringSize = std::max<unsigned long>(1, static_cast<unsigned long>(info->sampleRate));
    ZMArray<float> ring(info->memoryManager, true, false);
    if (!ring.alloc(ringSize))
        return;

    // The sensitivity is clamped to 0..1, and NaN becomes 0.5. g then runs from 0.2 to 2.0,
    // selecting rows i0 and i0 + 1 with fraction f. For s = 0.5, g is 1.1, i0 is 1 and f is 0.1,
    // which gives a hold-off of 82.8 ms, a look-back of 15.6 ms, a ratio of 0.905 and a difference
    // of 0.181.
    s = std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.5f;
    const float g = 0.2f + 1.8f * s;
    const int i0 = std::min(static_cast<int>(g), 2);
    const float f = g - static_cast<float>(i0);
    auto lerp = [&](float SensRow::*field) {
        return kSensRows[i0].*field + f * (kSensRows[i0 + 1].*field - kSensRows[i0].*field);
    };
    const float holdOff = lerp(&SensRow::holdOffMs);
    const float lookBack = lerp(&SensRow::lookBackMs);
    const float ratioThreshold = lerp(&SensRow::ratio);
    const float differenceThreshold = lerp(&SensRow::difference);
    const auto lookBackFrames =
        std::min<unsigned long>(static_cast<unsigned long>(lookBack * info->samplesPerMs), ringSize - 1);
    // The peak envelope falls linearly by peak × release per frame, so it reaches zero after twice
    // the hold-off time.
    const float release = 1.0f / (holdOff * 2.0f * info->samplesPerMs + 1e-9f);
    // Markers are placed this many frames before the detected onset, clamped at 0; at a rate ratio
    // of 1 that is 132 frames.
    const auto preRoll = static_cast<std::uint64_t>(slot.rateRatio * 132.3f);
    const float holdStep = 1.0f / (info->cTicksPerMs * holdOff);
    const std::int64_t interval = std::max<std::int64_t>(1, static_cast<std::int64_t>(info->cRate));

    std::uint64_t found[kMarkers] = {};
    std::uint64_t count = 0;
    // n is the current envelope and k its per-frame fall. m is the envelope lookBackFrames ago. o
    // is the remaining hold-off, falling by p per decision, and q stays 1 from an onset until the
    // detector reads no onset again.
    float n = 0.0f, k = 0.0f, m = 0.0f, o = 0.0f, p = 0.0f;
    int q = 0;
    std::int64_t counter = 1;
    unsigned long w = 0;
    const float* left = slot.left;
    const float* right = slot.right;
    const std::uint64_t frames = std::min(frameCount[l], slot.frames);
    float* r = ring.data();
    // The scan runs from the range start to the end of the sample. A decision is taken every
    // interval frames, on the envelope of the frames before it.
    for (std::uint64_t i = rangeStart[l].load(std::memory_order_relaxed); i < frames; ++i) {
        if (--counter == 0) {
            counter = interval;
            if (o > 0.0f) {
                o -= p;
            } else {
                // An onset needs the envelope to exceed the look-back value by the difference
                // threshold and by the ratio threshold. A zero look-back value is divided as 2.
                const float d = m == 0.0f ? 2.0f : m;
                const int decision = (std::fabs(n - m) > differenceThreshold && n / d > ratioThreshold) ? 1 : 0;
                if (decision == 0 && q == 1) {
                    q = 0;
                } else if (decision == 1 && q == 0) {
                    // For example, an onset at frame 5000 with a pre-roll of 132 gives a marker at
                    // 4868.
                    found[count++] = std::max(i, preRoll) - preRoll;
                    if (count == kMarkers)
                        break;
                    o = 1.0f;
                    p = holdStep;
                    q = 1;
                }
            }
        }
        const float x = std::max(left[i], right[i]);
        n = std::max(n - k, 0.0f);
        if (n < x) {
            k = x * release;
            n = x;
        }
        r[w] = n;
        // The read index wraps; for example, with w at 3, a look-back of 10 and a ring of 44100,
        // it reads entry 44093.
        const unsigned long back = w >= lookBackFrames ? w - lookBackFrames : w + ringSize - lookBackFrames;
        m = r[back];
        if (++w >= ringSize)
            w = 0;
    }
    // If the last marker lies more than 1000 frames before the end, the sample's end is added as a
    // closing marker, room permitting.
    if (count > 0 && count < kMarkers && frames > found[count - 1] + 1000)
        found[count++] = frames;
    // Slots past the new count keep the layer's old values.
    for (std::uint64_t c = count; c < kMarkers; ++c)
        found[c] = markers[l][c].load(std::memory_order_relaxed);
    // A single marker gives no slice, so it is stored as a count of 0.
    storeMarkers(l, found, count == 1 ? 0 : count);
    publish();
    changeCount.fetch_add(1, std::memory_order_relaxed);
}

void ZMSliceSampler::doMathSlice() {
    const int l = currentLayer.load(std::memory_order_relaxed);
    if (!layerReady[l].load(std::memory_order_relaxed))
        return;
    const std::uint64_t start = rangeStart[l].load(std::memory_order_relaxed);
    const std::uint64_t end = rangeEnd[l].load(std::memory_order_relaxed);
    if (end <= start)
        return;
    // The range is split into 16ths. For example, start 0 and end 1600 gives markers 0, 100, 200
    // and so on, with the last set to 1599.
    const double step = static_cast<double>(end - start) * 0.0625;
    std::uint64_t m[kMarkers];
    double position = static_cast<double>(start);
    for (int k = 0; k < kMarkers - 1; ++k) {
        m[k] = static_cast<std::uint64_t>(position);
        position += step;
    }
    m[kMarkers - 1] = end - 1;
    storeMarkers(l, m, kMarkers);
    publish();
    // Whole-range play is ended through a request, so the audio thread clears it at its next
    // entry.
    requests.fetch_or(kEndWholeRange, std::memory_order_release);
    changeCount.fetch_add(1, std::memory_order_relaxed);
}

void ZMSliceSampler::doRandSlice() {
    const int l = currentLayer.load(std::memory_order_relaxed);
    if (!layerReady[l].load(std::memory_order_relaxed))
        return;
    requests.fetch_or(kStopVoices, std::memory_order_release);
    undo();
    const std::uint64_t start = rangeStart[l].load(std::memory_order_relaxed);
    const std::uint64_t end = rangeEnd[l].load(std::memory_order_relaxed);
    // An empty or inverted range gives a span of 0, so every marker lands on start.
    const float span = end > start ? static_cast<float>(end - start) : 0.0f;
    std::uint64_t m[kMarkers];
    for (auto& v : m) {
        // Each marker advances the library-wide random state once.
        ZMLIB::randStart = zmRandNext(ZMLIB::randStart);
        const float u = zmRandUnit(ZMLIB::randStart);
        v = start + static_cast<std::uint64_t>(u * span);
    }
    std::sort(m, m + kMarkers);
    storeMarkers(l, m, kMarkers);
    publish();
    changeCount.fetch_add(1, std::memory_order_relaxed);
}

void ZMSliceSampler::setYLayer(unsigned long layer) {
    if (layer >= static_cast<unsigned long>(kLayers))
        return;
    // Only a real change of layer bumps the change count and republishes.
    if (currentLayer.exchange(static_cast<std::int32_t>(layer), std::memory_order_relaxed)
        != static_cast<std::int32_t>(layer)) {
        changeCount.fetch_add(1, std::memory_order_relaxed);
        publish();
    }
}

void ZMSliceSampler::fixMarker() {
    sortMarkers(currentLayer.load(std::memory_order_relaxed));
    changeCount.fetch_add(1, std::memory_order_relaxed);
}

// Does nothing for any argument.
void ZMSliceSampler::clear(int) {}

void ZMSliceSampler::setPresetName(const char* name) {
    if (name)
        layerNames[currentLayer.load(std::memory_order_relaxed)] = name;
}

// ---- Audio ------------------------------------------------------------------

void ZMSliceSampler::trigger(unsigned long slice, float pitch, float attack, float release, float volume, float hold,
                             bool reverse, float length) {
    // trigger runs on the audio thread and returns without action while the main thread holds the
    // hand-over.
    if (!enterAudio())
        return;
    const int l = currentLayer.load(std::memory_order_relaxed);
    const std::uint64_t slotIndex = layerSlot[l];
    if (layerReady[l].load(std::memory_order_relaxed) && slotIndex < kSlots && sampleSlots[slotIndex].hasBuffers()) {
        const ZMSliceAudioData& slot = sampleSlots[slotIndex];
        const auto frames = static_cast<std::int64_t>(slot.frames);
        const std::uint64_t count = markerCount[l].load(std::memory_order_relaxed);
        if (slice == kWholeRange) {
            // A whole-range trigger toggles. If the whole range was playing, it only stops;
            // otherwise it stops all voices and starts voice 0 over start..end, with end capped at
            // the sample length.
            const bool wasPlaying = fullPlay.load(std::memory_order_relaxed) == 1.0f;
            stopVoices();
            const auto start = static_cast<std::int64_t>(rangeStart[l].load(std::memory_order_relaxed));
            const auto end = std::min(static_cast<std::int64_t>(rangeEnd[l].load(std::memory_order_relaxed)), frames);
            if (!wasPlaying && start < end) {
                ZMSliceSampleReader& v = voices[0];
                v.startPlain(slot.left + start, slot.right + start, static_cast<unsigned long>(end - start), *info,
                             rateRatio[l]);
                if (v.active.load(std::memory_order_relaxed)) {
                    v.slice.store(kWholeRange, std::memory_order_relaxed);
                    activeVoices[activeCount++] = &v;
                    triggerCount.fetch_add(1, std::memory_order_relaxed);
                    fullPlay.store(1.0f, std::memory_order_relaxed);
                }
            }
        } else if (slice == kFadeAll) {
            for (ZMSliceSampleReader& v : voices)
                v.softQuit();
        } else if (slice + 1 < count && slice + 1 < static_cast<unsigned long>(kMarkers)
                   && fullPlay.load(std::memory_order_relaxed) != 1.0f) {
            // In choke mode, every active voice is faded out before the new one starts.
            if (choke.load(std::memory_order_relaxed))
                for (std::uint64_t a = 0; a < activeCount; ++a)
                    activeVoices[a]->softQuit();
            ZMSliceSampleReader* voice = nullptr;
            for (ZMSliceSampleReader& v : voices)
                if (!v.active.load(std::memory_order_relaxed)) {
                    voice = &v;
                    break;
                }
            const auto start = static_cast<std::int64_t>(markers[l][slice].load(std::memory_order_relaxed));
            const auto next = static_cast<std::int64_t>(markers[l][slice + 1].load(std::memory_order_relaxed));
            // By default the length is the gap less one; for example, markers 1000 and 1500 give
            // 499. Any given length other than -1 replaces it, and it is then cut to end before
            // the last frame.
            std::int64_t len = next - start - 1;
            if (std::isfinite(length) && length != -1.0f)
                len = static_cast<std::int64_t>(std::clamp(length, -1.0e15f, 1.0e15f));
            if (start + len >= frames)
                len = frames - start - 1;
            // The slice is dropped when no voice is free or it is shorter than kMinSliceFrames.
            if (voice && start < frames && len >= static_cast<std::int64_t>(kMinSliceFrames)) {
                voice->start(pitch, attack, release, volume, hold, reverse, slot.left + start, slot.right + start,
                             static_cast<unsigned long>(len), *info, rateRatio[l]);
                if (voice->active.load(std::memory_order_relaxed)) {
                    voice->slice.store(slice, std::memory_order_relaxed);
                    activeVoices[activeCount++] = voice;
                    triggerCount.fetch_add(1, std::memory_order_relaxed);
                }
            }
        }
    }
    audioBusy.store(false);
}

void ZMSliceSampler::renderPreview(int l) {
    // The preview request is taken once and reset to -1. A NaN request fails the >= 0 test and is
    // ignored.
    const float wanted = previewSlice.exchange(-1.0f, std::memory_order_relaxed);
    const std::uint64_t count = markerCount[l].load(std::memory_order_relaxed);
    const std::uint64_t slotIndex = layerSlot[l];
    if (!(wanted >= 0.0f) || !(wanted < static_cast<float>(count)) || !layerReady[l].load(std::memory_order_relaxed)
        || slotIndex >= kSlots || !sampleSlots[slotIndex].hasBuffers())
        return;
    const ZMSliceAudioData& slot = sampleSlots[slotIndex];
    const auto k = static_cast<std::uint64_t>(wanted);
    const auto frames = static_cast<std::int64_t>(slot.frames);
    const auto start = static_cast<std::int64_t>(markers[l][k].load(std::memory_order_relaxed));
    // The preview plays to the sample's end unless the next marker lies inside the sample, in
    // which case it stops one frame before that marker.
    std::int64_t len = frames - start - 1;
    if (k + 1 < count && k + 1 < static_cast<std::uint64_t>(kMarkers)) {
        const auto next = static_cast<std::int64_t>(markers[l][k + 1].load(std::memory_order_relaxed));
        if (next - 1 < frames)
            len = next - start - 1;
    }
    // Voices are stopped even when the preview is then rejected for its start or length.
    stopVoices();
    if (start >= frames || len <= 0)
        return;
    ZMSliceSampleReader& v = voices[0];
    v.startPlain(slot.left + start, slot.right + start, static_cast<unsigned long>(len), *info, rateRatio[l]);
    if (!v.active.load(std::memory_order_relaxed))
        return;
    v.slice.store(k, std::memory_order_relaxed);
    activeVoices[activeCount++] = &v;
    triggerCount.fetch_add(1, std::memory_order_relaxed);
}

void ZMSliceSampler::process() {
    if (!outLeft || !outRight)
        return;
    // The outputs are cleared before the hand-over check, so a block skipped during a load is
    // silence.
    std::memset(outLeft, 0, sizeof(float) * static_cast<std::size_t>(blockSize));
    std::memset(outRight, 0, sizeof(float) * static_cast<std::size_t>(blockSize));
    if (!enterAudio())
        return;
    renderPreview(currentLayer.load(std::memory_order_relaxed));
    std::uint64_t kept = 0;
    // Voices that are still playing are packed to the front in order. Each voice that ends bumps
    // triggerCount and ends whole-range play.
    for (std::uint64_t a = 0; a < activeCount; ++a) {
        ZMSliceSampleReader* v = activeVoices[a];
        if (v->process(outLeft, outRight, blockSize)) {
            activeVoices[kept++] = v;
        } else {
            triggerCount.fetch_add(1, std::memory_order_relaxed);
            fullPlay.store(0.0f, std::memory_order_relaxed);
        }
    }
    activeCount = kept;
    audioBusy.store(false);
}

// ---- Block ------------------------------------------------------------------

std::string ZMSliceSampler::samplesFolder() {
    char value[kZMPreferenceTextSize] = {};
    // Reads the samples folder preference; a missing key gives an empty folder.
    if (!getkeyvalue("SamplesPath", value))
        return {};
    // strnlen limits the read to the buffer even when the value is not terminated.
    std::string folder(value, ::strnlen(value, sizeof value));
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void ZMSliceSampler::write(ZMChunk& chunk) {
    // The record is written in this order: tag and version, then per layer the markers, count,
    // start and end as 32-bit words, then the path, and for non-empty paths a byte block.
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    const std::string folder = samplesFolder();
    for (int l = 0; l < kLayers; ++l) {
        for (int k = 0; k < kMarkers; ++k)
            chunk.addInt(static_cast<int>(static_cast<std::uint32_t>(markers[l][k].load(std::memory_order_relaxed))));
        chunk.addInt(static_cast<int>(static_cast<std::uint32_t>(markerCount[l].load(std::memory_order_relaxed))));
        chunk.addInt(static_cast<int>(static_cast<std::uint32_t>(rangeStart[l].load(std::memory_order_relaxed))));
        chunk.addInt(static_cast<int>(static_cast<std::uint32_t>(rangeEnd[l].load(std::memory_order_relaxed))));
        std::string& path = layerPaths[l];
        if (path.empty() || path == kEmpty) {
            chunk.addString(kEmpty);
            continue;
        }
        // Only a leading samples folder is taken off.
        if (!folder.empty() && path.compare(0, folder.size(), folder) == 0)
            path.erase(0, folder.size());
        chunk.addString(path.c_str());
        const auto& block = dialogData[l];
        chunk.addBytes(block && !block->empty() ? block->data() : nullptr, block ? block->size() : 0);
    }
}

// It returns 3 for a malformed or too short chunk, 2 for a newer version and 1 on success.
int ZMSliceSampler::read(ZMChunk& chunk, bool /*skip*/) {
    // Everything is read and checked before anything changes.
    if (chunk.wordsLeft() < 2)
        return 3;
    if (chunk.getInt() != kTag)
        return 3;
    const int version = chunk.getInt();
    if (version > kVersion)
        return 2;
    if (version < 1)
        return 3;
    std::vector<LayerRecord> records(kLayers);
    for (LayerRecord& r : records) {
        // Each layer needs its markers, the count, start and end from version 3 on, and at least
        // one word for the path.
        const std::uint32_t need = kMarkers + 1 + (version >= 3 ? 2 : 0) + 1;
        if (chunk.wordsLeft() < need)
            return 3;
        for (auto& m : r.markers)
            m = static_cast<std::uint32_t>(chunk.getInt());
        // The count is capped at kMarkers so that later sorts stay inside the marker arrays.
        r.count = std::min<std::uint64_t>(static_cast<std::uint32_t>(chunk.getInt()), kMarkers);
        r.start = r.end = 0;
        if (version >= 3) {
            r.start = static_cast<std::uint32_t>(chunk.getInt());
            r.end = static_cast<std::uint32_t>(chunk.getInt());
        }
        r.path.clear();
        if (!chunk.getString(r.path) || chunk.hasOverrun())
            return 3;
        if (r.path.empty())
            r.path = kEmpty;
        if (r.path != kEmpty && version >= 4) {
            if (chunk.wordsLeft() < 1)
                return 3;
            const auto bytes = static_cast<std::uint32_t>(chunk.getInt());
            // The byte block of version 4 is skipped, rounded up to whole words; for example, 5
            // bytes skip 2 words.
            const std::uint32_t words = bytes / 4 + (bytes % 4 != 0 ? 1 : 0);
            if (words > chunk.wordsLeft())
                return 3;
            chunk.setCursor(chunk.getCursor() + words);
        }
    }

    Hold hold(*this);
    if (!hold.ok())
        return 3;
    stopVoices();
    changeCount.fetch_add(1, std::memory_order_relaxed);
    for (int l = 0; l < kLayers; ++l) {
        layerSlot[l] = kNoSlot;
        // Layers are detached and the counts of the slots indexed by layer number are zeroed, but
        // buffers stay. A record naming a file still held then reuses it without reading it again.
        // Slots left at zero are freed after the loop.
        sampleSlots[l].count = 0;
        layerPaths[l] = kEmpty;
        layerNames[l] = kEmpty;
    }
    for (int l = 0; l < kLayers; ++l) {
        const LayerRecord& r = records[static_cast<std::size_t>(l)];
        layerReady[l].store(false, std::memory_order_relaxed);
        // Markers are stored before the load, and a restoring load keeps them, clamping them to
        // the new length in validateLayer.
        storeMarkers(l, r.markers, r.count);
        rangeStart[l].store(r.start, std::memory_order_relaxed);
        rangeEnd[l].store(r.end, std::memory_order_relaxed);
        storedPaths[l] = r.path;
        if (r.path == kEmpty)
            continue;
        // When the stored path fails, a search by file name is tried; chunks from version 2 on
        // store paths relative to the samples folder.
        if (!loadHeld(r.path, true, l) && !loadMoved(r.path, version >= 2, l))
            continue;
        // A stored end above 0 replaces the range the load reset to the whole sample; version 1
        // and 2 records keep the whole sample.
        if (r.end > 0) {
            rangeStart[l].store(r.start, std::memory_order_relaxed);
            rangeEnd[l].store(r.end, std::memory_order_relaxed);
        }
        validateLayer(l);
    }
    for (ZMSliceAudioData& slot : sampleSlots)
        if (slot.count == 0)
            slot.free();
    publish();
    return 1;
}

// ---- Moved files ------------------------------------------------------------

bool ZMSliceSampler::loadMoved(const std::string& stored, bool relativeToSamples, int layer) {
    const std::string folder = samplesFolder();
    // A relative path is first tried under the samples folder. Then the file name is searched for,
    // starting from that folder.
    const std::string combined = relativeToSamples ? folder + stored : stored;
    if (relativeToSamples && !folder.empty() && loadFile(combined.c_str(), true, layer))
        return true;
    return findAndLoadFile(folder, getFileNameWithExtension(combined), layer);
}

bool ZMSliceSampler::search(const std::string& folder, const std::string& base, int layer, void* visitedSet) {
    // Returns false at once when the visit set refuses the folder, which ends a repeated walk
    // through the same folder.
    if (!static_cast<ZMFolderVisits*>(visitedSet)->enter(folder))
        return false;
    std::vector<ZMDirHelper> entries;
    ZM_ScanFolder(folder.c_str(), entries, kZMFilesAndFolders);
    for (const ZMDirHelper& e : entries) {
        const std::string path = folder + e.name;
        // Entries whose path would pass kMaxSearchPath are skipped.
        if (path.size() + 1 > kMaxSearchPath)
            continue;
        if (e.isFolder) {
            if (search(path + '/', base, layer, visitedSet))
                return true;
        } else if (getFileNameWithoutExtension(e.name) == base) {
            if (loadFile(path.c_str(), true, layer))
                return true;
        }
    }
    return false;
}

bool ZMSliceSampler::findAndLoadFile2(std::string folder, std::string fileName, int layer) {
    if (folder.empty() || folder.size() > kMaxSearchPath)
        return false;
    if (folder.back() != '/')
        folder += '/';
    ZMFolderVisits visited;
    return search(folder, getFileNameWithoutExtension(fileName), layer, &visited);
}

bool ZMSliceSampler::findAndLoadFile(std::string folder, std::string fileName, int layer) {
    if (findAndLoadFile2(folder, fileName, layer))
        return true;
    // After the samples folder, it searches the folders under the preference keys
    // presetuserpath100 to presetuserpath103, in that order.
    for (int n = 100; n <= 103; ++n) {
        const std::string key = "presetuserpath" + std::to_string(n);
        char value[kZMPreferenceTextSize] = {};
        if (!getkeyvalue(key.c_str(), value))
            continue;
        if (findAndLoadFile2(std::string(value, ::strnlen(value, sizeof value)), fileName, layer))
            return true;
    }
    return false;
}

// ---- Copy and paste ---------------------------------------------------------

void ZMSliceSampler::doDimensionalCopy(unsigned long from, unsigned long to) {
    // Does nothing when the sampler has no copy id.
    if (dimensionalCopyId != kNoCopyId)
        s_slicerDimensionalCopyHelper.doDimensionalCopy(this, from, to);
}

ZMInitInterface* ZMSliceSampler::createClone() {
    // The clone is not registered, holds the current layer's markers, path and range in its layer
    // 0, and belongs to the caller.
    auto* clone = new ZMSliceSampler(*info, static_cast<unsigned long>(initLayer), true);
    const int l = currentLayer.load(std::memory_order_relaxed);
    for (int k = 0; k < kMarkers; ++k)
        clone->markers[0][k].store(markers[l][k].load(std::memory_order_relaxed), std::memory_order_relaxed);
    clone->markerCount[0].store(markerCount[l].load(std::memory_order_relaxed), std::memory_order_relaxed);
    clone->layerPaths[0] = layerPaths[l];
    clone->dialogData[0] = dialogData[l];
    clone->dialogDataSize[0] = dialogDataSize[l];
    clone->rangeStart[0].store(rangeStart[l].load(std::memory_order_relaxed), std::memory_order_relaxed);
    clone->rangeEnd[0].store(rangeEnd[l].load(std::memory_order_relaxed), std::memory_order_relaxed);
    clone->dimensionalCopyId = dimensionalCopyId;
    return static_cast<ZMInitInterface*>(clone);
}

void ZMSliceSampler::doDimensionalPaste(unsigned long, unsigned long) {
    // The pasted data comes from the clone stored under this sampler's copy id.
    auto* found = dynamic_cast<ZMSliceSampler*>(s_slicerDimensionalCopyHelper.findDimensionalCopy(dimensionalCopyId));
    if (!found)
        return;
    Hold hold(*this);
    if (!hold.ok())
        return;
    const int l = currentLayer.load(std::memory_order_relaxed);
    const std::string path = found->layerPaths[0];
    // A copied empty layer empties this one; nothing is searched for it.
    if (path.empty() || path == kEmpty)
        loadFile("", false, l);
    else if (!loadFile(path.c_str(), false, l))
        loadMoved(path, true, l);
    // The copied markers and range replace what the load produced. They are clamped only when the
    // layer ended up loaded.
    for (int k = 0; k < kMarkers; ++k)
        markers[l][k].store(found->markers[0][k].load(std::memory_order_relaxed), std::memory_order_relaxed);
    markerCount[l].store(found->markerCount[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
    rangeStart[l].store(found->rangeStart[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
    rangeEnd[l].store(found->rangeEnd[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
    if (layerReady[l].load(std::memory_order_relaxed))
        validateLayer(l);
    changeCount.fetch_add(1, std::memory_order_relaxed);
    publish();
}
