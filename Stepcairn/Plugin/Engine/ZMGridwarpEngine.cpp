// The engine object: construction, tempo, buffers, fades, the lane order
// and the queries. The step clock, the lanes, the step random and the chunk
// section live in the ZMGridwarpEngine*.cpp files beside this one.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Services/ZMTeardownTrace.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "Stepcairn/Plugin/Engine/ZMFXPresets.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngineScratch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Each position of the lane order takes four bits, enough for lane indices 0 to 5, so the six
// positions fill the low 24 bits of one word.
constexpr int kOrderBits = 4;
constexpr std::uint32_t kOrderMask = (1u << kOrderBits) - 1u;

// Position p goes to bits 4p to 4p + 3. For the order {0, 1, 2, 3, 4, 5}: 0 at bit 0, 1 at bit 4
// (0x10), 2 at bit 8 (0x200), up to 5 at bit 20, so the word is 0x543210. The caller must pass
// lanes within 0 to 15.
std::uint32_t packOrder(const int (&order)[ZMGridwarpEngine::kNumLanes]) {
    std::uint32_t word = 0;
    for (int p = 0; p < ZMGridwarpEngine::kNumLanes; ++p)
        word |= static_cast<std::uint32_t>(order[p]) << (kOrderBits * p);
    return word;
}

}  // namespace

ZMGridwarpEngine::ZMGridwarpEngine(QXSystemInfo& info, ZMEngineOwner* clientArg)
    : systemInfo(&info),
      client(clientArg),
      tempoMode(1.0f),
      stepLists{ZMListLine(&info), ZMListLine(&info), ZMListLine(&info),
                ZMListLine(&info), ZMListLine(&info), ZMListLine(&info)},
      stepPosition(0.0),
      lastStep(0),
      monophonicMode(1.0f),
      randomSettings{},
      customViewLane(-1),
      auditionValue(0),
      restartAtNextStep(false),
      restartFaded(false),
      reorderFaded(false),
      laneActive{true, false, false, false, false, false},
      wasPlaying(false),
      loadCountSeen(0),
      presetLoaded(false),
      stepChangeFlags{},
      slicePeakDisplay{},
      processors{},
      chainLanes{},
      chainLength(0),
      workLeft(nullptr, false, true),
      workRight(nullptr, false, true),
      loopCaptureLeft(nullptr, false, true),
      loopCaptureRight(nullptr, false, true),
      loopType(0),
      loopLength1(0),
      loopLength2(0),
      loopLength(0),
      loopMode(0),
      loopRunLength(0),
      loopElapsed(0),
      loopReadPos(0),
      capturing(false),
      repeating(false),
      looper(ZMPanLooperSTEPCAIRN::kFxId, info, nullptr),
      loopRun(info),
      sliceRingLeft(nullptr, false, true),
      sliceRingRight(nullptr, false, true),
      sliceRingSize(0),
      samplesPerBar(0),
      sliceWritePos(0),
      sliceRecordPaused(false),
      sliceJoinFade(0),
      sliceStopWritten(0),
      slicePlaying(false),
      sliceReadPos(0),
      sliceEnd(0),
      sliceLength(0),
      sliceElapsed(0),
      sliceStartFade(0),
      sliceEndFade(0),
      displayScale(0.0),
      lastDisplayIndex(-1),
      peakLevel(0.0),
      peakRise(0.0),
      peakFall(0.0),
      amp(ZMAmperSTEPCAIRN::kFxId, info, nullptr),
      envRun(info),
      lastFilterSlot(-1),
      filterRun(info),
      currentFilter(nullptr),
      filterIndex(0),
      filterPosition(0.0),
      filterPositionStep(0.0),
      filterCountdown(ZM_EffectRun::kControlPeriod),
      filterElapsed(0),
      filterRunLength(0),
      filterEntryFade(1),
      filterExitFade(1),
      filterScratchLeft{},
      filterScratchRight{},
      fx1Bank(info),
      fx2Bank(info),
      fx1LastIndex(-1),
      fx2LastIndex(-1),
      laneOrderWord(0),
      chainOrder{0, 1, 2, 3, 4, 5},
      lastLaneValue{} {
    // Step lists: 16 columns x 1 row each, registered in lane order for the
    // global grid operations. Their size never changes again.
    for (ZMListLine& list : stepLists) {
        // Sixteen columns by one row. The lists are locked to that size and registered with the
        // system information for its global grid operations.
        list.init(kStepsPerBar, 1);
        list.sizeLocked = true;
        info.addInitModule(&list);
    }
    for (std::atomic<float>& setting : randomSettings)
        setting.store(0.0f, std::memory_order_relaxed);
    // Every random setting starts at 0 except the Loop lane's track-random mode (index 1 + kLoop =
    // 2), which starts at 3.
    randomSettings[kFirstTrackRandomSetting + kLoop].store(3.0f, std::memory_order_relaxed);

    workLeft.alloc(kWorkSamples);
    workRight.alloc(kWorkSamples);

    multiModeFilter.reset(new ZMMultiModeFilter(1, info, nullptr));
    vowelFilter.reset(new ZMVowelFilter(ZMVowelFilter::kFxId, info, nullptr));
    if (vowelFilter) {
        // The vowel filter starts on vowel B with no vowel mix and full resonance, and clocks
        // itself.
        vowelFilter->setParameter(ZMVowelFilter::kVowelB, 1.0f);
        vowelFilter->setParameter(ZMVowelFilter::kVowelMix, 0.0f);
        vowelFilter->setParameter(ZMVowelFilter::kResonance, 1.0f);
        vowelFilter->selfClock = true;
    }
    // Runs begin on the multimode filter; startFilter can later switch currentFilter to the vowel
    // filter.
    currentFilter = multiModeFilter.get();

    // Slice values run 0 to 17 (off, the 16 recorded steps, random). The other lanes run 0 to 26.
    stepLists[kSlice].listSize = static_cast<float>(kSliceListSize);
    for (int lane = kLoop; lane < kNumLanes; ++lane)
        stepLists[lane].listSize = static_cast<float>(kLaneListSize);

    // These maps must exist before initalizeMultiFX: writeUserSlotDefaults writes its listed
    // values on top of the maps the Loop, Envelope and Filter slots already hold.
    for (ZM_SLM_SPECIAL& slot : loopSlots)
        slot.createAttributes(&looper, true);
    for (ZM_SLM_SPECIAL& slot : envSlots)
        slot.createAttributes(&amp, true);
    for (ZM_SLM_SPECIAL& slot : filterSlots)
        slot.createAttributes(multiModeFilter.get(), true);

    stepLists[kLoop].randomProbability = kLoopRandomProbability;

    // This sizes the slice rings and loop captures for the current step length. The write position
    // and playback are then reset explicitly.
    onBPMChange();
    sliceWritePos = 0;
    slicePlaying = false;
    const double rate = static_cast<double>(info.sampleRateInt > 0 ? info.sampleRateInt : 44100);
    // peakRise = 0.01^(200 / rate), so a rising level closes 99 % of the gap in rate / 200 samples
    // (220.5 at 44100 Hz, 5 ms). The 18.18 in peakFall gives about 55 ms for falling. A missing or
    // zero sample rate counts as 44100.
    peakRise = std::pow(0.01, 200.0 / rate);
    peakFall = std::pow(0.01, 18.18 / rate);

    // This runs only after the banks exist and the three slot lanes' maps are built.
    initalizeMultiFX();

    const int order[kNumLanes] = {0, 1, 2, 3, 4, 5};
    // The identity order is always a permutation, so this store cannot be refused.
    setLaneOrder(order);
    processors[kSlice] = &ZMGridwarpEngine::doSlicing;
    processors[kLoop] = &ZMGridwarpEngine::doLooping;
    processors[kEnvelope] = &ZMGridwarpEngine::doEnveloping;
    processors[kFilter] = &ZMGridwarpEngine::doFiltering;
    processors[kFX1] = &ZMGridwarpEngine::doSpecial1;
    processors[kFX2] = &ZMGridwarpEngine::doSpecial2;
    // Each lane mixer starts fully wet. jumpToTargets skips the ramp, so the first block does not
    // fade in.
    for (ZMDryWetMixer& mixer : laneMixers) {
        mixer.setMix(1.0f);
        mixer.jumpToTargets();
    }
    // The Slice lane is in the chain from the start, so that its mixer (the
    // fades' measure) runs before the first step starts.
    rebuildChain(true);

    // The read scratch is made last. Its constructor gets the system information, not the engine.
    scratch = std::make_unique<SectionScratch>(info);
}

ZMGridwarpEngine::~ZMGridwarpEngine() {
    // The two filter modules are released before the other members go in reverse declaration
    // order.
    vowelFilter.reset();
    multiModeFilter.reset();
    ZMNoteTeardown("engine");
}

void ZMGridwarpEngine::initalizeMultiFX() {
    // Both lookups capture this and answer the bank's idx2FX. They are used only within the two
    // calls below; fillFXPresetTables ignores its lookup after the first engine.
    const ZMFXModuleLookup fx1Modules = [this](int fx) { return fx1Bank.idx2FX(fx); };
    const ZMFXModuleLookup fx2Modules = [this](int fx) { return fx2Bank.idx2FX(fx); };
    writeUserSlotDefaults(loopSlots, envSlots, filterSlots, fx1Bank.userSlots, fx1Modules, fx2Bank.userSlots,
                          fx2Modules);
    // User slots are written first. writeUserSlotDefaults only reads the modules, so the FX1
    // modules still hold their constructor values when the first engine fills the shared tables.
    fillFXPresetTables(fx1Modules);
    fx1Bank.presetTable = s_SpecialData;
    fx2Bank.presetTable = s_SpecialData2;
}

// ---- Tempo and buffers.

void ZMGridwarpEngine::setTempoMode(float mode) {
    // NaN or an infinity falls back to mode 1. A value such as 2.7 is stored as 2.7, but the
    // factor comes from the truncated index 2, so 2.0 steps per quarter note.
    if (!std::isfinite(mode))
        mode = 1.0f;
    mode = std::clamp(mode, 0.0f, static_cast<float>(kNumTempoModes - 1));
    tempoMode = mode;
    // Stored whole: the editor reads it while blocks run.
    std::atomic_ref<float>(systemInfo->tempoFactor)
        .store(kTempoFactors[static_cast<int>(mode)], std::memory_order_relaxed);
    // The order matters: the step length must follow the new factor before tempo clients and this
    // engine's buffers are resized from it.
    systemInfo->updateSamplesPerStep();
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->informClientsBPM();
    onBPMChange();
}

double ZMGridwarpEngine::runStepLength() const {
    // H = sample rate / (factor × tempo / 60). At 44100 Hz, 120 BPM and factor 1, that is 2 steps
    // per second, so H = 22050. A zero, negative or NaN rate fails the test and falls back to the
    // integer step length.
    const double stepsPerSecond = static_cast<double>(systemInfo->tempoFactor) * systemInfo->tempo / 60.0;
    if (!(stepsPerSecond > 0.0))
        return static_cast<double>(systemInfo->samplesPerStep);
    return static_cast<double>(systemInfo->sampleRate) / stepsPerSecond;
}

void ZMGridwarpEngine::onBPMChange() {
    const double stepLength = systemInfo->samplesPerStep;
    // The longest step the system information can produce is well inside an
    // int; an unset or broken step length sizes the buffers for one sample.
    constexpr long kMaxStep = (std::numeric_limits<int>::max() - kSliceRingPad) / kStepsPerBar - kCapturePad;
    const long step = std::clamp<long>(systemInfo->samplesPerStepInt, 1, kMaxStep);
    const double barLimit = static_cast<double>(kMaxStep * kStepsPerBar);
    const double bar = stepLength > 0.0 ? std::min(stepLength * kStepsPerBar, barLimit) : 0.0;
    // A run of 16 tied steps lasts int(16 H) samples, H the run step length.
    const double runBar = std::clamp(runStepLength() * kStepsPerBar, 0.0, barLimit);

    // For an integer step of 22050, the rings get 352808 samples. The captures take the larger of
    // 352800 and int(16 H) + 16 = 352816.
    const auto ringSamples = static_cast<unsigned long>(kStepsPerBar * step + kSliceRingPad);
    const auto captureSamples =
        std::max(static_cast<unsigned long>(kStepsPerBar * step), static_cast<unsigned long>(runBar) + kCapturePad);
    samplesPerBar = static_cast<int>(bar);
    sliceRingLeft.resize(ringSamples);
    sliceRingRight.resize(ringSamples);
    loopCaptureLeft.resize(captureSamples);
    loopCaptureRight.resize(captureSamples);
    // A buffer that could not grow keeps its old size; the ring length
    // follows what both rings really hold.
    sliceRingSize = static_cast<int>(std::min(sliceRingLeft.size(), sliceRingRight.size()));
    // 40 display points per step, so one point per S / 40 ring samples. A non-positive or NaN step
    // length gives 0.
    displayScale = stepLength > 0.0 ? static_cast<double>(kPointsPerStep) / stepLength : 0.0;
}

// ---- Fades.

int ZMGridwarpEngine::doFadeOut() {
    ZMDryWetMixer& slice = laneMixers[kSliceLane];
    // A second call while bypassed only reports the remaining ramp; it does not restart the fade.
    if (slice.isBypassed())
        return slice.getRampCount();
    // Only lanes 0 to 3 ramp to dry. The FX lanes are not bypassed; their runs are ended instead.
    for (int lane = 0; lane < kNumFadedLanes; ++lane)
        laneMixers[lane].setBypass(true);
    // Both FX runs end within 33 samples; delay and reverb runs and all
    // tails ring on, unfed.
    fx1Bank.run.forceStop();
    fx2Bank.run.forceStop();
    return slice.getRampCount();
}

int ZMGridwarpEngine::doFadeIn(bool immediately) {
    // The Slice mixer stands for all lanes. If it is not bypassed, no fade-out is pending, so
    // nothing changes.
    if (!laneMixers[kSliceLane].isBypassed())
        return 0;
    for (ZMDryWetMixer& mixer : laneMixers) {
        mixer.setBypass(false);
        if (immediately)
            mixer.jumpToTargets();
    }
    return kFadeLength;
}

// ---- Queries.

int ZMGridwarpEngine::getRunningTime() const {
    // Each remaining count is computed in long long, so runLength - elapsed cannot overflow int.
    // For example, a 1000-sample slice 400 samples in leaves 600.
    long long longest = 0;
    const auto consider = [&longest](long long left) { longest = std::max(longest, left); };
    if (slicePlaying)
        consider(static_cast<long long>(sliceLength) - sliceElapsed);
    if (laneActive[kLoop]) {
        // Loop values 21 to 24 are user slots run through loopRun; other types use the lane's own
        // beat-repeat counters.
        if (loopType >= kFirstUserValue && loopType <= kLastUserValue)
            consider(static_cast<long long>(loopRun.runLength) - loopRun.elapsed);
        else
            consider(static_cast<long long>(loopRunLength) - loopElapsed);
    }
    if (laneActive[kEnvelope])
        consider(static_cast<long long>(envRun.runLength) - envRun.elapsed);
    if (laneActive[kFilter]) {
        // filterIndex is the step value minus 1, so user slots are indices 20 to 23.
        if (filterIndex >= kFirstUserValue - 1 && filterIndex <= kLastUserValue - 1)
            consider(static_cast<long long>(filterRun.runLength) - filterRun.elapsed);
        else
            consider(static_cast<long long>(filterRunLength) - filterElapsed);
    }
    // The FX1 run counts always; FX2's does not.
    consider(static_cast<long long>(fx1Bank.run.runLength) - fx1Bank.run.elapsed);
    // Fewer than 3 samples left counts as nothing running.
    if (longest < 3)
        return 0;
    return static_cast<int>(std::min<long long>(longest, std::numeric_limits<int>::max()));
}

ZMListLine* ZMGridwarpEngine::getListLineDCO(int lane) {
    if (lane < 0 || lane >= kNumLanes)
        return nullptr;
    return &stepLists[lane];
}

ZMListLine* ZMGridwarpEngine::getListLine(int position) {
    // A position outside 0 to 5 gives getLaneAt -1, which getListLineDCO turns into null.
    return getListLineDCO(getLaneAt(position));
}

ZM_SLM_SPECIAL* ZMGridwarpEngine::getUserSlot(int lane, int slot) {
    if (slot < 0 || slot >= kNumUserSlots)
        return nullptr;
    // lane is the slot-lane number (lane - 1). The Slice lane would be -1 and falls to null.
    switch (lane) {
    case kLoop - 1:
        return &loopSlots[slot];
    case kEnvelope - 1:
        return &envSlots[slot];
    case kFilter - 1:
        return &filterSlots[slot];
    case kFX1 - 1:
        return &fx1Bank.userSlots[slot];
    case kFX2 - 1:
        return &fx2Bank.userSlots[slot];
    default:
        return nullptr;
    }
}

// ---- Lane order.

bool ZMGridwarpEngine::setLaneOrder(const int (&order)[kNumLanes]) {
    // An index outside 0 to 5 or a repeated lane rejects the order before anything is stored, so a
    // half-checked order is never published.
    bool seen[kNumLanes] = {};
    for (int lane : order) {
        if (lane < 0 || lane >= kNumLanes || seen[lane])
            return false;
        seen[lane] = true;
    }
    // The release store pairs with the acquire loads in getLaneOrder and getLaneAt, so readers see
    // either the old word or the new one whole.
    laneOrderWord.store(packOrder(order), std::memory_order_release);
    return true;
}

void ZMGridwarpEngine::getLaneOrder(int (&order)[kNumLanes]) const {
    unpackLaneOrder(laneOrderWord.load(std::memory_order_acquire), order);
}

void ZMGridwarpEngine::unpackLaneOrder(std::uint32_t word, int (&order)[kNumLanes]) {
    for (int p = 0; p < kNumLanes; ++p)
        order[p] = static_cast<int>((word >> (kOrderBits * p)) & kOrderMask);
}

int ZMGridwarpEngine::getLaneAt(int position) const {
    if (position < 0 || position >= kNumLanes)
        return -1;
    const std::uint32_t word = laneOrderWord.load(std::memory_order_acquire);
    // One acquire load and a shift by 4 × position. For the identity word 0x543210, position 3
    // gives 3.
    return static_cast<int>((word >> (kOrderBits * position)) & kOrderMask);
}
