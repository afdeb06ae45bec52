// The plug-in object's audio path: the block loop, the operations that
// prepare it, and the lock-flag handshake that keeps blocks out while the
// main thread replaces what they read.
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/VST2/VstTimeInfo.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// The plug-in object whose processReplacing runs on this thread, if any.
thread_local const ZMUniClient* t_audioClient = nullptr;

// Grows a buffer to n samples (cleared) or sets its size to n; false when
// it could not be allocated.
bool fitBlock(ZMArray<float>& buffer, unsigned long n) {
    if (buffer.capacity() < n)
        return buffer.alloc(n);
    return buffer.resize(n);
}

void copySamples(float* to, const float* from, int samples) {
    if (to && from && to != from && samples > 0)
        std::memmove(to, from, static_cast<std::size_t>(samples) * sizeof(float));
}

// Writes the dry input to the output: each channel whose input and output
// both exist and differ.
void passDry(const float* inL, const float* inR, float* outL, float* outR, int samples) {
    copySamples(outL, inL, samples);
    copySamples(outR, inR, samples);
}

// Marks the thread as inside the block and ends the block on every way out.
class BlockScope {
public:
    explicit BlockScope(ZMUniClient& client) : client(client), previous(t_audioClient) { t_audioClient = &client; }
    ~BlockScope() {
        t_audioClient = previous;
        client.endAudioProcess();
    }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;

private:
    ZMUniClient& client;
    const ZMUniClient* previous;
};

}  // namespace

// ---- Handshake.

bool ZMUniClient::lockAudio() {
    if (lockDepth > 0) {
        ++lockDepth;
        return true;
    }
    lockFlag.store(true);
    if (lockHook)
        lockHook(lockHookContext);
    for (int look = 1;; ++look) {
        if (!inProcess.load()) {
            lockDepth = 1;
            return true;
        }
        if (look == kLockLooks)
            break;
        sleepForLock();
    }
    lockFlag.store(false);
    return false;
}

void ZMUniClient::unlockAudio() {
    if (lockDepth > 1) {
        --lockDepth;
        return;
    }
    lockDepth = 0;
    lockFlag.store(false);
}

bool ZMUniClient::beginAudioProcess() {
    // In this order: a main thread that raises the lock after this store
    // sees the block in process and waits; one that raised it before is seen
    // here.
    inProcess.store(true);
    if (audioProbe)
        audioProbe->handshake();
    if (lockFlag.load()) {
        inProcess.store(false);
        return false;
    }
    return true;
}

void ZMUniClient::endAudioProcess() {
    // A release store is enough here: a main thread that reads it sees the
    // whole block done; only the raising store above must be ordered
    // against the lock test.
    inProcess.store(false, std::memory_order_release);
}

bool ZMUniClient::applyStaleEvents() {
    if (!beginAudioProcess())
        return false;
    BlockScope block(*this);
    while (!eventQueue.empty()) {
        ZMUserEvent stale = eventQueue.pop();
        processEvent(&stale);
    }
    return true;
}

void ZMUniClient::setLockSleep(LockSleep sleep, void* context) {
    lockSleep = sleep;
    lockSleepContext = context;
}

void ZMUniClient::setLockHook(LockHook hook, void* context) {
    lockHook = hook;
    lockHookContext = context;
}

void ZMUniClient::sleepForLock() {
    if (lockSleep) {
        lockSleep(lockSleepContext);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool ZMUniClient::onAudioThread() const {
    return t_audioClient == this;
}

// ---- Preparing the audio path.

void ZMUniClient::setBlockSize(VstInt32 n) {
    if (n < 1)
        return;
    AudioLock lock(*this);
    if (!lock.isHeld())
        return;
    fitBlockBuffers(n);
}

void ZMUniClient::fitBlockBuffers(VstInt32 n) {
    if (n < 1)
        return;
    const auto samples = static_cast<unsigned long>(n);
    bool fitted = fitBlock(workBufferLeft, samples);
    fitted = fitBlock(workBufferRight, samples) && fitted;
    fitted = fitBlock(engine.workLeft, samples) && fitted;
    fitted = fitBlock(engine.workRight, samples) && fitted;
    if (fitted) {
        blockSize = n;
        return;
    }
    const unsigned long held =
        std::min({workBufferLeft.size(), workBufferRight.size(), engine.workLeft.size(), engine.workRight.size()});
    blockSize = static_cast<VstInt32>(held);
}

void ZMUniClient::setSampleRate(float rate) {
    AudioLock lock(*this);
    if (!lock.isHeld())
        return;
    AudioEffectX::setSampleRate(rate);
    // The system information refuses rates outside 11050 to 196000 Hz and
    // keeps its own.
    systemInfo.setSampleRate(rate);
    systemInfo.updateSamplesPerStep();
    tempoClients.informClientsSRate();
    updateStepLength();
}

void ZMUniClient::suspend() {
    AudioLock lock(*this);
    if (!lock.isHeld())
        return;
    memoryManager.fillAll();
}

void ZMUniClient::resume() {
    wantEvents();
    AudioLock lock(*this);
    if (!lock.isHeld())
        return;
    fitBlockBuffers(blockSize);
}

bool ZMUniClient::setTempoMode(float mode) {
    if (onAudioThread()) {
        engine.setTempoMode(mode);
        return true;
    }
    AudioLock lock(*this);
    if (!lock.isHeld())
        return false;
    engine.setTempoMode(mode);
    return true;
}

void ZMUniClient::changeTempo(double bpm) {
    systemInfo.setTempo(bpm);
    systemInfo.updateSamplesPerStep();
    tempoClients.informClientsBPM();
    updateStepLength();
}

// ---- Internal clock.

void ZMUniClient::requestClock(ClockRequest request) {
    if (onAudioThread()) {
        applyClockRequest(request);
        return;
    }
    clockRequest.store(request);
}

void ZMUniClient::applyClockRequest(int request) {
    switch (request) {
    case kClockStop:
        if (clockRunning)
            stopClock();
        break;
    case kClockStart:
        if (!clockRunning)
            startClock();
        break;
    case kClockManualStop:
        stopClock();
        break;
    case kClockManualStart:
        if (!clockRunning || RetrigManualClock != 0)
            startClock();
        break;
    default:
        break;
    }
}

void ZMUniClient::startClock() {
    if (pendingSlot >= 0) {
        restartAfterLoad = true;
    } else {
        engine.lastStep = -1;
        clockPosition = 0.0;
        share(systemInfo.ppqPos, 0.0);
        systemInfo.ppqPosF = 0.0f;
        share(systemInfo.isPlaying, 1.0f);
        engine.doFadeIn(false);
    }
    clockRunning = true;
}

void ZMUniClient::stopClock() {
    engine.doFadeOut();
    clockRunning = false;
}

// ---- Events and program slots.

int ZMUniClient::takeQueuedEvents() {
    while (!eventQueue.empty() && eventQueue.front().delay < 1) {
        ZMUserEvent due = eventQueue.pop();
        if (audioProbe)
            audioProbe->event(due);
        processEvent(&due);
    }
    return eventQueue.empty() ? kNoEvent : eventQueue.front().delay;
}

void ZMUniClient::pendingSlotWork(int& d) {
    const int left = engine.doFadeOut();
    if (left >= 1) {
        d = std::min(d, left);
        return;
    }
    // While a save reads the state the lanes stay out and the load waits.
    if (!beginSlotLoad())
        return;
    if (restartAfterLoad) {
        engine.lastStep = -1;
        clockPosition = 0.0;
        share(systemInfo.ppqPos, 0.0);
        systemInfo.ppqPosF = 0.0f;
        share(systemInfo.isPlaying, 1.0f);
        restartAfterLoad = false;
    }
    loadProgramSlot(pendingSlot);
    endSlotLoad();
    pendingSlot = -1;
    engine.doFadeIn(true);
}

void ZMUniClient::syncFadeStep(int& d) {
    if (pendingSlot >= 0 || !engine.isFadedOut())
        return;
    if (engine.isFadeComplete()) {
        engine.doFadeIn(false);
        return;
    }
    const int left = engine.laneMixers[ZMGridwarpEngine::kSliceLane].getRampCount();
    if (left >= 1)
        d = std::min(d, left);
}

void ZMUniClient::loadProgramSlot(int slot) {
    if (audioProbe)
        audioProbe->slotLoad(slot);
    loadProgramSlotState(slot);
    // Handed over with the state, so that a save never pairs the new name
    // with the old state.
    slotProgramName.store(slot);
}

bool ZMUniClient::beginSlotLoad() {
    // In this order: a save that raises its flag after this store sees the
    // load applying and waits; one that raised it before is seen here.
    slotLoadApplying.store(true);
    if (stateReading.load()) {
        slotLoadApplying.store(false);
        return false;
    }
    return true;
}

void ZMUniClient::endSlotLoad() {
    slotLoadApplying.store(false);
}

// ---- The block loop.

void ZMUniClient::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (!inputs || !outputs || sampleFrames <= 0)
        return;
    // Local copies: the stretch before position 0 moves all four at once.
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    int n = sampleFrames;

    ZMDenormalGuard denormals;
    if (!inL || !outL || !outR || !beginAudioProcess()) {
        passDry(inL, inR, outL, outR, n);
        return;
    }
    BlockScope block(*this);
    eventsAwaitBlock = false;

    if (n > blockSize)
        fitBlockBuffers(n);
    const auto room = static_cast<int>(std::min(workBufferLeft.size(), workBufferRight.size()));
    if (room <= 0) {
        passDry(inL, inR, outL, outR, n);
        return;
    }

    // A plain load first: the exchange (a locked instruction) only when a
    // request is waiting.
    if (clockRequest.load(std::memory_order_relaxed) != kClockNoRequest)
        if (const int request = clockRequest.exchange(kClockNoRequest); request != kClockNoRequest)
            applyClockRequest(request);

    const bool sync = hostSync > 0.5f;
    if (const VstTimeInfo* time = getTimeInfo(kTimeInfoMask)) {
        const double tempo = time->tempo;
        if (tempo >= kMinHostTempo && tempo < kMaxHostTempo && tempo != systemInfo.tempo)
            changeTempo(tempo);

        double position = std::isfinite(time->ppqPos) ? time->ppqPos : systemInfo.ppqPos;
        const bool playing = (time->flags & kVstTransportPlaying) != 0;
        // A position that continues the last block within half a sample is
        // the continuation itself (host ticks are coarser than samples).
        if (playing && hostPositionTracked
            && std::fabs(position - expectedHostPosition) <= 0.5 / systemInfo.samplesPerBeat)
            position = expectedHostPosition;
        hostPositionTracked = false;

        if (playing && position < 0.0 && sync) {
            const double q = 1.0 / systemInfo.samplesPerBeat;  // quarter notes per sample
            if (position + n * q < 0.0) {
                // The whole block lies before position 0: it passes dry, and
                // the queued events come that much nearer.
                passDry(inL, inR, outL, outR, n);
                eventQueue.elapse(n);
                return;
            }
            const int skipped = std::clamp(static_cast<int>(n - (position + n * q) / q), 0, n);
            passDry(inL, inR, outL, outR, skipped);
            eventQueue.elapse(skipped);
            inL += skipped;
            if (inR)
                inR += skipped;
            outL += skipped;
            outR += skipped;
            n -= skipped;
            position = 0.0;
        }

        if (sync) {
            const bool wasPlaying = systemInfo.isPlaying > 0.5f;
            if (wasPlaying && !playing) {
                engine.doFadeOut();
            } else if (!wasPlaying && playing) {
                engine.lastStep = -1;
                engine.doFadeIn(false);
            }
        }
        share(systemInfo.isPlaying, playing ? 1.0f : 0.0f);
        if (position < 0.0)
            position = 0.0;
        share(systemInfo.ppqPos, position);
        systemInfo.ppqPosF = static_cast<float>(position);
        if (playing && sync && systemInfo.samplesPerBeat > 0.0) {
            expectedHostPosition = position + n / systemInfo.samplesPerBeat;
            hostPositionTracked = std::isfinite(expectedHostPosition);
        }
    }

    if (!sync) {
        share(systemInfo.isPlaying, clockRunning ? 1.0f : 0.0f);
        share(systemInfo.ppqPos, clockPosition);
        systemInfo.ppqPosF = static_cast<float>(clockPosition);
        clockIncrement = 1.0 / systemInfo.samplesPerBeat;
    } else if (engine.isFadeComplete() && pendingSlot < 0) {
        engine.doFadeIn(false);
    }

    deferredSlotStep();
    int d = takeDueEvents();
    pendingSlotStep(d);
    if (sync)
        syncFadeStep(d);

    copySamples(outL, inL, n);
    if (inR)
        copySamples(outR, inR, n);

    float* workL = workBufferLeft.data();
    float* workR = workBufferRight.data();
    for (int remaining = n; remaining > 0;) {
        const int m = std::min({remaining, d, room});
        if (engine.idleShortcuts && outL != outR && mainMixer.passesWetThrough()) {
            // The mixer would only copy the engine's result over the
            // output: the engine works on the output itself.
            if (audioProbe)
                audioProbe->piece(outL, outR, m);
            engine.PreProcessReplacing(outL, outR, m);
        } else {
            const auto bytes = static_cast<std::size_t>(m) * sizeof(float);
            std::memcpy(workL, outL, bytes);
            std::memcpy(workR, outR, bytes);
            if (audioProbe)
                audioProbe->piece(workL, workR, m);
            engine.PreProcessReplacing(workL, workR, m);
            mainMixer.doMix(outL, outR, workL, workR, static_cast<unsigned>(m));
        }

        remaining -= m;
        if (remaining > 0) {
            outL += m;
            outR += m;
            // A stopped transport keeps its position.
            if (systemInfo.isPlaying > 0.5f) {
                systemInfo.ppqPos += m / systemInfo.samplesPerBeat;
                systemInfo.ppqPosF = static_cast<float>(systemInfo.ppqPos);
            }
        }
        if (!sync && clockRunning)
            clockPosition += m * clockIncrement;

        eventQueue.countDown(m);
        deferredSlotStep();
        d = takeDueEvents();
        pendingSlotStep(d);
        if (sync)
            syncFadeStep(d);
    }
}
