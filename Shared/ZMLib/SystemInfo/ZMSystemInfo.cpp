/*
 * Builds the shared timing context: the constructor starts at 44.1 kHz, 120 BPM and a control
 * period of 200 samples, gives each scratch buffer the block size, fills the note and semitone
 * tables and derives every rate and tempo value. Each setter drops input it rejects and then
 * re-derives what depends on it; updateTempoValues reads sampleRate and cRateInv, so it runs after
 * each change to either. Instances take numbers from a process-wide counter.
 */
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>

namespace {

// Relaxed ordering is enough here, because fetch_add still hands each instance a distinct number.
std::atomic<std::int32_t> s_instanceCounter{0};

constexpr float kPiF = std::numbers::pi_v<float>;
constexpr double kPi = std::numbers::pi;

// Seeds of the note table: the two lowest notes and the whole-tone and
// semitone steps, multiplied in single precision.
constexpr float kFirstNote = 1.021975f;
constexpr float kSecondNote = 1.0827448f;
constexpr float kWholeTone = 1.1224622f;
constexpr float kSemitone = 1.0594631f;
constexpr float kSemitoneMinusOne = 0.0594631f;

constexpr double kSemitoneUp = 1.0594630943592953;
constexpr double kSemitoneDown = 0.9438743126816934;

}  // namespace

ZMSystemInfo::ZMSystemInfo(int blockSizeArg, ZMMemoryManager* memoryManagerArg, ZMBPMChangeManager* bpmChangeManagerArg,
                           ZMUndoManager* undoManagerArg)
    : creationTime(static_cast<std::int32_t>(std::time(nullptr))),
      tempo(120.0),
      samplesPerBeatF(22050.0f),
      samplesPerBeat(22050.0),
      cRate(200.0f),
      cRateInt(200),
      cRateInv(1.0f / 200.0f),
      sampleRate(44100.0f),
      sampleRateInt(44100),
      blockSize(static_cast<float>(blockSizeArg)),
      ppqPosF(0.0f),
      ppqPos(0.0),
      cTicksPerBeatF(110.25f),
      cTicksPerBeat(110.25),
      midiProgramSlot(0.0f),
      isPlaying(0.0f),
      pitchBend(0.0f),
      sampleRateFactor(1.0f),
      time1024(1024.0f / 44100.0f),
      sampleRateFactors{1.0f / 44100.0f, 2.0f / 44100.0f, 2.0f * kPiF / 44100.0f, kPiF / 44100.0f},
      cPeriod(200.0f / 44100.0f),
      cTicksPerMs(0.2205f),
      samplesPerMs(44.1f),
      srOver2Pi(static_cast<float>(44100.0 / (2.0 * kPi))),
      time1024b(1024.0f / 44100.0f),
      scratch(nullptr),
      alignedScratch{},
      memoryManager(memoryManagerArg),
      bpmChangeManager(bpmChangeManagerArg),
      undoManager(undoManagerArg),
      instanceNumber(s_instanceCounter.fetch_add(1, std::memory_order_relaxed)),
      randomLow(0.0f),
      randomHigh(1.0f),
      lastSliceIndex(-100.0f),
      sliceLoaded(false),
      yinPeriod(0.0f),
      yinScore(0.0f) {
    // A negative block size counts as 0; the scratch blocks are then empty but still allocated.
    const unsigned long n = blockSizeArg > 0 ? static_cast<unsigned long>(blockSizeArg) : 0;
    scratch = new float[n]();
    for (float*& buffer : alignedScratch) {
        buffer = ZMAlocAlignedFloat(n);
        if (buffer && n > 0)
            std::memset(buffer, 0, n * sizeof(float));
    }
    buildNoteTables();
    // The initializers already hold the 44.1 kHz values; this re-derives them only when the
    // starting rate passes the range check.
    if (sampleRateValid())
        updateSampleRateValues();
    updateTempoValues();
}

ZMSystemInfo::~ZMSystemInfo() {
    for (float* buffer : alignedScratch)
        ZMDeAlocAligned(buffer);
    delete[] scratch;
}

// Empty, because the constructor already does all the setup.
void ZMSystemInfo::init() {}

void ZMSystemInfo::setCRate(int samples) {
    // A period under one sample is ignored.
    if (samples < 1)
        return;
    cRate = static_cast<float>(samples);
    cRateInt = samples;
    cRateInv = 1.0f / cRate;
    if (sampleRateValid())
        updateSampleRateValues();
    updateTempoValues();
}

void ZMSystemInfo::setSampleRate(float hz) {
    // The negated range test also turns away NaN.
    if (!(hz >= kMinSampleRate && hz <= kMaxSampleRate))
        return;
    sampleRate = hz;
    sampleRateInt = static_cast<std::int32_t>(hz);
    updateSampleRateValues();
    updateTempoValues();
}

void ZMSystemInfo::setTempo(double bpm) {
    // NaN and tempos at or above kMaxTempo are ignored; slower ones are raised to kMinTempo.
    if (std::isnan(bpm) || bpm >= kMaxTempo)
        return;
    if (bpm < kMinTempo)
        bpm = kMinTempo;
    tempo = bpm;
    updateTempoValues();
}

void ZMSystemInfo::addInitModule(ZMInitInterface* module) {
    // Duplicates are not checked; removeInitModule erases only the first match.
    initModules.push_back(module);
}

bool ZMSystemInfo::removeInitModule(ZMInitInterface* module) {
    for (auto it = initModules.begin(); it != initModules.end(); ++it) {
        if (*it == module) {
            initModules.erase(it);
            return true;
        }
    }
    return false;
}

bool ZMSystemInfo::sampleRateValid() const {
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
}

void ZMSystemInfo::updateSampleRateValues() {
    // The rate is truncated again here, so every path through setCRate or setSampleRate refreshes
    // sampleRateInt.
    sampleRateInt = static_cast<std::int32_t>(sampleRate);
    time1024 = 1024.0f / sampleRate;
    sampleRateFactors[0] = 1.0f / sampleRate;
    sampleRateFactors[1] = 2.0f / sampleRate;
    sampleRateFactors[2] = 2.0f * kPiF / sampleRate;
    sampleRateFactors[3] = kPiF / sampleRate;
    cPeriod = cRate / sampleRate;
    // Example: 88200 Hz gives a factor of 2 and a control period of 200 / 88200.
    sampleRateFactor = sampleRate / 44100.0f;
}

void ZMSystemInfo::updateTempoValues() {
    samplesPerMs = sampleRate * 0.001f;
    cTicksPerMs = sampleRate * cRateInv * 0.001f;
    // Example: 44100 Hz at 120 BPM gives 22050 samples per beat and, with cRate 200, 110.25
    // control ticks per beat.
    samplesPerBeat = static_cast<double>(sampleRate) / (tempo / 60.0);
    samplesPerBeatF = static_cast<float>(samplesPerBeat);
    cTicksPerBeat = samplesPerBeat / static_cast<double>(cRate);
    // The float tick count is derived from the float values and may differ slightly from
    // cTicksPerBeat.
    cTicksPerBeatF = cRateInv * samplesPerBeatF;
    time1024b = 1024.0f / sampleRate;
    srOver2Pi = static_cast<float>(static_cast<double>(sampleRate) / (2.0 * kPi));
}

void ZMSystemInfo::buildNoteTables() {
    // Odd entries climb in whole tones from the second note; each even entry
    // is a semitone above the odd entry before it.
    noteFreqs[0][0] = kFirstNote;
    noteFreqs[1][0] = kSecondNote;
    for (int n = 2; n < kNumNoteFreqs; ++n) {
        if (n % 2 == 1)
            noteFreqs[n][0] = noteFreqs[n - 2][0] * kWholeTone;
        else
            noteFreqs[n][0] = noteFreqs[n - 1][0] * kSemitone;
    }
    for (int n = 0; n + 1 < kNumNoteFreqs; ++n)
        noteFreqs[n][1] = noteFreqs[n + 1][0] - noteFreqs[n][0];
    noteFreqs[kNumNoteFreqs - 1][1] = noteFreqs[kNumNoteFreqs - 1][0] * kSemitoneMinusOne;

    for (int m = 0; m < kNumSemitoneRatios; ++m) {
        // k counts semitones from kSemitoneCenter: k = 0 gives 1, k = -1 gives kSemitoneDown and k
        // = 2 gives kSemitoneUp squared.
        const int k = m - kSemitoneCenter;
        const double ratio = k >= 0 ? std::pow(kSemitoneUp, k) : std::pow(kSemitoneDown, -k);
        semitoneRatios[m][0] = static_cast<float>(ratio);
    }
    for (int m = 0; m + 1 < kNumSemitoneRatios; ++m)
        semitoneRatios[m][1] = semitoneRatios[m + 1][0] - semitoneRatios[m][0];
    // The top entry has no successor: its difference is that to the
    // semitone above, so interpolation past it stays on the curve.
    semitoneRatios[kNumSemitoneRatios - 1][1] = semitoneRatios[kNumSemitoneRatios - 1][0] * kSemitoneMinusOne;
}
