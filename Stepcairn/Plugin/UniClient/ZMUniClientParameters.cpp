// The plug-in object's 116 host parameters: what setting each one does, and
// the names, displays and properties the host shows.
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/VST2/VstParameterProperties.h"
#include "Stepcairn/Plugin/UniClient/ZMAutomationNames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int kStartStop = 0;
constexpr int kBypass = ZMUniClient::kBypassParameter;
constexpr int kMix = ZMUniClient::kMixParameter;
constexpr int kMotionsPerSlot = 5;
constexpr int kMotionsPerLane = ZMGridwarpEngine::kNumUserSlots * kMotionsPerSlot;

static_assert(kZMNumAutomationNames == ZMUniClient::kNumParams);
// The motion parameters fill every index from kFirstMotionStart to the last one, five per user
// slot, so the index arithmetic in motionStartOf reaches each of them.
static_assert(ZMUniClient::kFirstMotionStart + ZMGridwarpEngine::kNumSlotLanes * kMotionsPerLane
              == ZMUniClient::kNumParams);

bool isParameter(VstInt32 index) {
    return index >= 0 && index < ZMUniClient::kNumParams;
}

// Start/stop, bypass and the randomiser triggers are reported to the host as switches.
bool isSwitch(VstInt32 index) {
    return index == kStartStop || index == kBypass
           || (index >= ZMUniClient::kFirstRandomiser && index <= ZMUniClient::kLastRandomiser);
}

// The start value of the motion that parameter index (16 to 115) sets; null
// when the engine has no such slot. A run reads it when it starts; loads and
// the audio thread store it whole.
std::optional<std::atomic_ref<float>> motionStartOf(ZMGridwarpEngine& engine, int index) {
    // k splits into lane, slot and motion: k 7 is motion 2 of slot 1 in lane 0 whenever a lane
    // holds more than seven motions.
    const int k = index - ZMUniClient::kFirstMotionStart;
    ZM_SLM_SPECIAL* slot = engine.getUserSlot(k / kMotionsPerLane, (k % kMotionsPerLane) / kMotionsPerSlot);
    if (!slot)
        return std::nullopt;
    return std::atomic_ref<float>(slot->motions[k % kMotionsPerSlot].startValue);
}

}  // namespace

void ZMUniClient::setParameter(VstInt32 index, float value) {
    // Unknown indices and NaN are dropped; anything else is clamped to 0..1 before any setting
    // sees it.
    if (!isParameter(index) || std::isnan(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    std::atomic_ref<float> stored(parameterValues[index]);
    // On the audio thread the mixers change at once; other threads post the change.
    const bool audio = onAudioThread();

    if (index == kStartStop) {
        // With host sync the transport belongs to the host: only stored.
        if (hostSync <= 0.5f)
            requestClock(value > 0.5f ? kClockStart : kClockStop);
    } else if (index == kBypass) {
        const bool on = value > 0.5f;
        // Only a change of side across 0.5 reaches the mixer.
        if (on != mainMixer.isBypassed()) {
            if (audio)
                mainMixer.setBypass(on);
            else
                mainMixer.postBypass(on);
        }
    } else if (index == kMix) {
        if (audio)
            mainMixer.setMix(value);
        else
            mainMixer.postMix(value);
    } else if (index <= kLastRandomiser) {
        // A randomiser fires only on a rise through 0.5. The stored value is still the previous
        // one because it is written last, so 0.0 then 1.0 fires once, and a second 1.0 does
        // nothing until the value drops below 0.5.
        if (value > 0.5f && stored.load(std::memory_order_relaxed) < 0.5f) {
            ++randomizeCount;
            // Indices 3 to 8 pick their randomiser; any other trigger up to kLastRandomiser runs
            // randomizeCustom2.
            switch (index) {
            case 3:
                engine.allRand();
                break;
            case 4:
                engine.randomizeSlice();
                break;
            case 5:
                engine.randomizeLoop();
                break;
            case 6:
                engine.randomizeEnvelope();
                break;
            case 7:
                engine.randomizeFilter();
                break;
            case 8:
                engine.randomizeCustom1();
                break;
            default:
                engine.randomizeCustom2();
                break;
            }
        }
    } else if (index <= kLastLaneLevel) {
        // Lane levels map in order onto the engine's lane mixers, starting from kFirstLaneLevel.
        ZMDryWetMixer& lane = engine.laneMixers[index - kFirstLaneLevel];
        if (audio)
            lane.setMix(value);
        else
            lane.postMix(value);
    } else if (auto start = motionStartOf(engine, index)) {
        start->store(value, std::memory_order_relaxed);
    }
    stored.store(value, std::memory_order_relaxed);
}

// Copies what the mixers and engine hold back into the host values, for use after a load. Bypass
// is rewritten only when its side of 0.5 disagrees, so a stored 0.7 survives while bypassed.
void ZMUniClient::storeValuesInForce() {
    auto store = [this](int index, float value) {
        std::atomic_ref<float>(parameterValues[index]).store(value, std::memory_order_relaxed);
    };
    const bool bypassed = mainMixer.isBypassed();
    if ((getParameter(kBypass) > 0.5f) != bypassed)
        store(kBypass, bypassed ? 1.0f : 0.0f);
    store(kMix, mainMixer.getMix());
    for (int index = kFirstLaneLevel; index <= kLastLaneLevel; ++index)
        store(index, engine.laneMixers[index - kFirstLaneLevel].getMix());
    for (int index = kFirstMotionStart; index < kNumParams; ++index)
        if (auto start = motionStartOf(engine, index))
            store(index, start->load(std::memory_order_relaxed));
}

void ZMUniClient::syncParametersToState() {
    storeValuesInForce();
    // The host is called from the main thread only.
    if (onAudioThread()) {
        parametersRepublishPending.store(true);
        return;
    }
    parametersRepublishPending.store(false);
    updateDisplay();
}

void ZMUniClient::publishPendingParameters() {
    // The relaxed load skips the exchange when nothing is waiting; the exchange lets only one
    // caller update the display per pending flag.
    if (parametersRepublishPending.load(std::memory_order_relaxed) && parametersRepublishPending.exchange(false))
        updateDisplay();
}

float ZMUniClient::getParameter(VstInt32 index) {
    // Unknown indices read as 0.
    if (!isParameter(index))
        return 0.0f;
    return std::atomic_ref<float>(parameterValues[index]).load(std::memory_order_relaxed);
}

void ZMUniClient::getParameterName(VstInt32 index, char* text) {
    vstStrncpy(text, isParameter(index) ? s_AutomationNames[index] : "unused");
}

void ZMUniClient::getParameterLabel(VstInt32 index, char* text) {
    // The label repeats the parameter's name.
    getParameterName(index, text);
}

void ZMUniClient::getParameterDisplay(VstInt32 index, char* text) {
    if (!text)
        return;
    if (!isParameter(index)) {
        vstStrncpy(text, "unused");
        return;
    }
    // Shows the raw 0..1 value, so 0.5 appears as "0.500000".
    std::snprintf(text, kVstStringBufferSize, "%f", static_cast<double>(getParameter(index)));
}

bool ZMUniClient::getParameterProperties(VstInt32 index, VstParameterProperties* properties) {
    if (!isParameter(index) || !properties)
        return false;
    properties->flags = isSwitch(index) ? kVstParameterIsSwitch : 0;
    properties->reserved = 0;
    vstStrncpy(properties->label, s_AutomationNames[index], kVstMaxStringLength);
    return true;
}

bool ZMUniClient::beginEdit(VstInt32 index) {
    // Indices above kMaxEditTag report success without reaching the host.
    if (index > kMaxEditTag)
        return true;
    return AudioEffectX::beginEdit(index);
}

bool ZMUniClient::endEdit(VstInt32 index) {
    if (index > kMaxEditTag)
        return true;
    return AudioEffectX::endEdit(index);
}
