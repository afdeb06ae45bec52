// What the wrapper answers its plug-in object: the audio-master callback and
// the time information, the MIDI the plug-in sends and the window size.
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"

#include "Platform/AAX/AAX_IHostTransport.h"
#include "Shared/AudioUnitWrapper/StaticHandler2.h"

#include <cstdio>
#include <cstring>

namespace {

// kHostName answers both the vendor and the product query. kHostVersion is returned for
// audioMasterVersion. kHostCanDo lists the only three capabilities answered 1.
constexpr const char* kHostName = "ZODIR";
constexpr VstIntPtr kHostVersion = 2;
constexpr const char* kHostCanDo[] = {"sendVstMidiEvent", "receiveVstMidiEvent", "sizeWindow"};
// Ticks per quarter note of the loop positions.
constexpr double kCycleTicksPerQuarter = 960000.0;

// The id of a plug-in parameter: its index as decimal text.
struct ParameterId {
    // "%d" of any VstInt32 needs at most 11 characters plus the terminator, so it fits the 16
    // bytes. The text matches the ids updateParameters gives the host parameters, so index 7 names
    // the host parameter "7".
    explicit ParameterId(VstInt32 index) { std::snprintf(text, sizeof text, "%d", static_cast<int>(index)); }
    char text[16];
};

}  // namespace

VstIntPtr ZODIRWrapperParameters::UniClientCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                    void* ptr, float opt) {
    (void)value;
    // The effect is registered only at the end of the wrapper's constructor and unregistered first
    // in Uninitialize. Calls the plug-in makes while it is being built or closed therefore find no
    // wrapper and get 0.
    ZODIRWrapperParameters* wrapper = StaticHandler2::find(effect);
    if (!wrapper)
        return 0;
    switch (opcode) {
    case audioMasterAutomate:
        // opt is the plug-in's normalised value. It is handed to the host parameter whose id is
        // the index as text.
        wrapper->SetParameterNormalizedValue(ParameterId(index).text, static_cast<double>(opt));
        return 0;
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(wrapper->getTimeInfo());
    case audioMasterProcessEvents:
        return wrapper->processEvents(static_cast<VstEvents*>(ptr));
    case audioMasterSizeWindow:
        return wrapper->ViewSizeChanged();
    case audioMasterGetSampleRate: {
        double rate = wrapper->mTimeInfo.sampleRate;
        // The host's rate is used when it answers; when the query fails, the rate stored in
        // EffectInit is used instead.
        AAX_IHostController* controller = wrapper->HostController();
        if (controller && controller->QuerySampleRate(&rate) != kAAXSuccess)
            rate = wrapper->mTimeInfo.sampleRate;
        // A rate of 44100.0 returns 44100; zero, negative or NaN rates fail the range test and
        // return 0.
        const float asFloat = static_cast<float>(rate);
        // Truncated; a rate no int can hold counts as none.
        return (asFloat > 0.0f && asFloat < 2147483520.0f) ? static_cast<VstIntPtr>(asFloat) : 0;
    }
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (!ptr)
            return 0;
        vstStrncpy(static_cast<char*>(ptr), kHostName);
        return 1;
    case audioMasterCanDo:
        if (!ptr)
            return 0;
        // The match is exact and case-sensitive against the three listed capabilities; any other
        // string is answered 0.
        for (const char* text : kHostCanDo)
            if (std::strcmp(static_cast<const char*>(ptr), text) == 0)
                return 1;
        return 0;
    case audioMasterUpdateDisplay:
        // This only flags the change; the GUI's TimerWakeup later sees the flag and rebuilds the
        // host parameters.
        wrapper->mParametersChanged.store(true, std::memory_order_release);
        return 0;
    case audioMasterBeginEdit:
        wrapper->TouchParameter(ParameterId(index).text);
        return 0;
    case audioMasterEndEdit:
        wrapper->ReleaseParameter(ParameterId(index).text);
        return 0;
    default:
        return 0;
    }
}

VstTimeInfo* ZODIRWrapperParameters::getTimeInfo() {
    AAX_IHostTransport* transport = HostTransport();
    // Without a transport, the stored information (with the sample rate from EffectInit) is
    // returned as it stands.
    if (!transport)
        return &mTimeInfo;

    double tempo = 120.0;
    bool playing = false;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    std::int64_t ticks = 0;
    std::int64_t ticksPerQuarter = 0;
    bool looping = false;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    // The query results are not checked. A query that writes nothing leaves the default above:
    // 120, stopped, 4/4, position 0 or no loop.
    transport->QueryTempo(&tempo);
    transport->QueryPlaying(&playing);
    transport->QueryMeter(&numerator, &denominator);
    transport->QueryTickPosition(&ticks);
    transport->QueryTicksPerQuarter(&ticksPerQuarter);
    transport->QueryLoop(&looping, &loopStart, &loopEnd);

    constexpr double kPerTick = 1.0 / kCycleTicksPerQuarter;
    // Loop points are read at the fixed kCycleTicksPerQuarter rate, so a loop start of 480000
    // becomes 0.5 quarters. ppqPos instead divides by the host's ticks per quarter: 1920000 ticks
    // at 960000 per quarter is 2.0, and a zero divisor gives 0.
    mTimeInfo.cycleStartPos = static_cast<double>(loopStart) * kPerTick;
    mTimeInfo.cycleEndPos = static_cast<double>(loopEnd) * kPerTick;
    // The cycle positions are always marked valid. The cycle-active and playing bits follow the
    // transport; every other flag keeps its earlier value.
    VstInt32 flags = mTimeInfo.flags | kVstCyclePosValid;
    flags = looping ? (flags | kVstTransportCycleActive) : (flags & ~kVstTransportCycleActive);
    flags = playing ? (flags | kVstTransportPlaying) : (flags & ~kVstTransportPlaying);
    mTimeInfo.flags = flags;
    mTimeInfo.tempo = tempo;
    mTimeInfo.timeSigNumerator = numerator;
    mTimeInfo.timeSigDenominator = denominator;
    // Positions before 0 (a host's pre-roll) are passed on as they are: the
    // plug-in passes that stretch dry and starts its steps at 0.
    mTimeInfo.ppqPos = ticksPerQuarter != 0 ? static_cast<double>(ticks) / static_cast<double>(ticksPerQuarter) : 0.0;
    // The same member is returned on every call, so the next call overwrites what the plug-in
    // reads through this pointer.
    return &mTimeInfo;
}

VstInt32 ZODIRWrapperParameters::processEvents(VstEvents* events) {
    if (!events || events->numEvents <= 0)
        return 0;
    // At most kVstMaxEvents entries are read, whatever numEvents claims.
    const VstInt32 n = events->numEvents < kVstMaxEvents ? events->numEvents : kVstMaxEvents;
    // Events go into block 1 of the three, the one the constructor chose as mPluginMidi. This
    // method never resets its count, so records accumulate across calls.
    ZODIRWrapperEventBlock& block = *mPluginMidi;
    bool sawMidi = false;
    for (VstInt32 i = 0; i < n; ++i) {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kVstMidiType)
            continue;
        sawMidi = true;
        // The flag is true only while one event is being handled and is false again after it.
        mPluginMidiFlag.store(true, std::memory_order_relaxed);
        // A full block drops the event, yet the event still counts as seen and the call returns 1.
        if (block.count < block.capacity) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            // Only the timing and the three data bytes are copied. Type, size and the realtime
            // flag were set once for every record in the constructor.
            VstMidiEvent& record = block.first[block.count];
            record.deltaFrames = midi->deltaFrames;
            record.midiData[0] = midi->midiData[0];
            record.midiData[1] = midi->midiData[1];
            record.midiData[2] = midi->midiData[2];
            ++block.count;
            // The list's numEvents follows count, so the list shows exactly the records written so
            // far.
            block.events->numEvents = static_cast<VstInt32>(block.count);
        }
        mPluginMidiFlag.store(false, std::memory_order_relaxed);
    }
    return sawMidi ? 1 : 0;
}

VstInt32 ZODIRWrapperParameters::ViewSizeChanged() {
    // Without an attached GUI or host view, the host is not asked and the plug-in gets 0.
    if (!mGUI || !mGUI->hostView())
        return 0;
    AAX_Point size;
    // The size comes from the editor's current rectangle via GetViewSize. The editor must
    // therefore already hold its new size when it calls audioMasterSizeWindow.
    if (mGUI->GetViewSize(&size) != kAAXSuccess)
        return 0;
    return mGUI->hostView()->RequestSize(size) == kAAXSuccess ? 1 : 0;
}
