/*
 * Drives ZODIRWrapperParameters, which hosts a VST2-style plug-in object inside an AAX effect,
 * through WrapperTest instances. The order of use is create, then initialise, then open the
 * editor. The cases cover registration with StaticHandler2, which lets the plug-in's audioMaster
 * callback find its wrapper, and the parameter list published at initialisation. They also cover
 * that callback's answers, timing derived from the host transport, MIDI buffering, per-thread
 * chunk handling, and the custom view that forwards to the plug-in's AEffEditor. The last case
 * shows a wrapper whose plug-in object could not be made.
 */
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"

#include "Platform/VST2/AEffEditor.h"
#include "Platform/VST2/VstTimeInfo.h"
#include "Shared/AudioUnitWrapper/StaticHandler2.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tests/Shared/AAXWrapper/WrapperFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

using wrappertest::WrapperTest;

namespace {

// A host controller whose transport gives no ticks per quarter note.
class ZeroTickTransport final : public AAX_IHostTransport {
public:
    // Every query succeeds with fixed values (90 BPM, 3/8, tick 480000), but ticks per quarter is
    // 0, so any tick-to-quarter conversion has to guard its divisor.
    AAX_Result QueryTempo(double* bpm) const override { return *bpm = 90.0, kAAXSuccess; }
    AAX_Result QueryPlaying(bool* playing) const override { return *playing = true, kAAXSuccess; }
    AAX_Result QueryMeter(std::int32_t* n, std::int32_t* d) const override { return *n = 3, *d = 8, kAAXSuccess; }
    AAX_Result QueryTickPosition(std::int64_t* ticks) const override { return *ticks = 480000, kAAXSuccess; }
    AAX_Result QueryTicksPerQuarter(std::int64_t* ticks) const override { return *ticks = 0, kAAXSuccess; }
    AAX_Result QueryLoop(bool* looping, std::int64_t* start, std::int64_t* end) const override {
        return *looping = false, *start = 0, *end = 0, kAAXSuccess;
    }
};

// A minimal controller reporting 96 kHz. withTransport decides whether FindTransport gives the
// zero-tick transport or null, and automation is always absent.
class BareController final : public AAX_IHostController {
public:
    AAX_Result QuerySampleRate(double* rate) const override { return *rate = 96000.0, kAAXSuccess; }
    AAX_IHostTransport* FindTransport() override { return withTransport ? &transport : nullptr; }
    AAX_IHostAutomation* FindAutomation() override { return nullptr; }
    AAX_Result DeliverPacket(AAX_FieldIndex, const void*, std::uint32_t) override { return kAAXSuccess; }
    bool withTransport = true;
    ZeroTickTransport transport;
};

// An editor that records what the GUI object asks of it.
class RecordingEditor final : public AEffEditor {
public:
    // ERect order is top, left, bottom, right, so this editor is 1024 wide and 640 high, the size
    // the view reports.
    RecordingEditor() { rect = ERect{0, 0, 640, 1024}; }
    bool open(void* view, void*) override {
        ++opens;
        systemWindow = view;
        return true;
    }
    void close() override {
        ++closes;
        systemWindow = nullptr;
    }
    void idle() override { ++idles; }
    void draw(ERect* r) override { drawn.push_back(*r); }
    int opens = 0, closes = 0, idles = 0;
    std::vector<ERect> drawn;
};

}  // namespace

// ---- Creation and publishing

TEST_F(WrapperTest, CreationStartsTheLibraryAndRegistersOnlyAfterThePlugInExists) {
    // The name is set to something else first, so reading the product name afterwards proves that
    // creating the wrapper set it.
    ZMLIB::setApplicationName("other");
    const std::int64_t before = StaticHandler2::count();
    auto instance = make();
    ZODIRWrapperParameters& w = wrapperOf(*instance);
    EXPECT_STREQ("Stepcairn", ZMLIB::getApplicationName());
    EXPECT_STREQ("1.000.000", ZMLIB::getVersion());
    EXPECT_EQ(15, ZMLIB::getPresetVersion());
    EXPECT_EQ(before + 1, StaticHandler2::count());
    EXPECT_EQ(&w, StaticHandler2::find(w.effect()));
    // The callback made while the plug-in object is being built gets version 0, because the
    // wrapper is registered only after construction; once registered, the same request answers 2.
    EXPECT_EQ(0, probeOf(*instance).versionDuringConstruction) << "the callback cannot find it while it is built";
    EXPECT_EQ(0, probeOf(*instance).getHostVendor());
    EXPECT_EQ(2, ask(*instance, audioMasterVersion)) << "found once registered";
    EXPECT_TRUE(instance->parameters().empty()) << "nothing published before initialisation";
    // Both MIDI buffers hold 256 records made up in advance as 32-byte realtime MIDI events, and
    // each events-list slot points at its own record, so processing never has to build events.
    EXPECT_EQ(ZODIRWrapperParameters::kInitialMonoBlock, w.monoRightCapacity());
    EXPECT_EQ(256u, w.hostMidi().capacity);
    EXPECT_EQ(256u, w.pluginMidi().capacity);
    const VstMidiEvent& record = w.hostMidi().first[255];
    EXPECT_EQ(kVstMidiType, record.type);
    EXPECT_EQ(32, record.byteSize);
    EXPECT_EQ(kVstMidiEventIsRealtime, record.flags);
    EXPECT_EQ(reinterpret_cast<VstEvent*>(&w.hostMidi().first[7]), w.hostMidi().events->events[7]);

    // Destroying the instance removes the registration again.
    instance.reset();
    EXPECT_EQ(before, StaticHandler2::count());
}

// The 117 entries are the master bypass followed by the plug-in's 116 parameters. Values are set
// before initialise because publishing takes each current value as the default, so parameter 5
// (list[6]) reads "On" and parameter 20 (list[21]) reads "25.00%".
TEST_F(WrapperTest, PublishesTheMasterBypassAndEveryPlugInParameter) {
    auto instance = make();
    probeOf(*instance).setParameter(5, 1.0f);
    probeOf(*instance).setParameter(20, 0.25f);
    ASSERT_EQ(kAAXSuccess, instance->initialize());
    std::vector<AAXHostParameter> list = instance->parameters();
    ASSERT_EQ(117u, list.size());

    const AAXHostParameter& bypass = list[0];
    EXPECT_EQ("MasterBypass", bypass.id);
    EXPECT_EQ(instance->masterBypassId(), bypass.id);
    EXPECT_EQ("Master Bypass", bypass.name);
    EXPECT_EQ(2, bypass.steps);
    EXPECT_EQ(AAX_PARAMETER_DISCRETE, bypass.type);
    EXPECT_TRUE(bypass.automatable);
    EXPECT_EQ("bypass", bypass.text);
    ASSERT_EQ(kAAXSuccess, instance->setBypass(true));
    std::string text;
    instance->effect().ParameterText("MasterBypass", &text);
    EXPECT_EQ("on", text);

    char name[kVstStringBufferSize];
    for (int i = 0; i < 116; ++i) {
        const AAXHostParameter& p = list[static_cast<std::size_t>(i) + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(std::to_string(i), p.id);
        probeOf(*instance).ZMUniClient::getParameterName(i, name);
        EXPECT_EQ(name, p.name);
        EXPECT_TRUE(p.automatable);
        // Parameters 0, 1 and 3 to 9 are two-step switches, and all others are published as
        // continuous with 2147483647 steps.
        const bool isSwitch = i == 0 || i == 1 || (i >= 3 && i <= 9);
        EXPECT_EQ(isSwitch, p.isSwitch);
        EXPECT_EQ(isSwitch ? 2 : 2147483647, p.steps);
        EXPECT_EQ(probeOf(*instance).getParameter(i), static_cast<float>(p.defaultValue))
            << "default: the current value";
        EXPECT_EQ(p.defaultValue, p.value);
    }
    EXPECT_EQ("On", list[6].text);
    EXPECT_EQ("Off", list[8].text);
    EXPECT_EQ("25.00%", list[21].text);
    EXPECT_EQ("100.00%", list[11].text) << "the lane levels start at 1";
    EXPECT_EQ(1.0, list[3].defaultValue) << "Mix publishes the 1.0 it plays";
    EXPECT_EQ("100.00%", list[3].text);
}

// Only plain decimal ids 0 to 115 are forwarded to the plug-in. The bypass is handled by the host
// and never forwarded.
TEST_F(WrapperTest, OnlyPlugInIdsReachSetParameter) {
    auto instance = start();
    testsupport::ProbeUniClient& probe = probeOf(*instance);
    probe.parameterCalls.clear();

    ASSERT_EQ(kAAXSuccess, instance->setParameter("7", 1.0));
    ASSERT_EQ(kAAXSuccess, instance->setParameter("115", 0.5));
    ASSERT_EQ(kAAXSuccess, instance->setParameter("0", 1.0));
    ASSERT_EQ(kAAXSuccess, instance->setBypass(true));
    EXPECT_EQ((std::vector<std::pair<VstInt32, float>>{{7, 1.0f}, {115, 0.5f}, {0, 1.0f}}), probe.parameterCalls);

    probe.parameterCalls.clear();
    // Rejected forms: leading zeros or signs, spaces, trailing text, 116 and above, a value too
    // large for any integer, empty text, the bypass id and non-numbers. A null id and a NaN value
    // are rejected as well.
    for (const char* id :
         {"07", "007", "+7", "-1", "7x", " 7", "7 ", "116", "1150", "99999999999999999999", "", "MasterBypass", "x"})
        instance->effect().UpdateParameterNormalizedValue(id, 0.5, AAX_UPDATE_SOURCE_HOST);
    instance->effect().UpdateParameterNormalizedValue(nullptr, 0.5, AAX_UPDATE_SOURCE_HOST);
    instance->effect().UpdateParameterNormalizedValue("2", std::nan(""), AAX_UPDATE_SOURCE_HOST);
    EXPECT_TRUE(probe.parameterCalls.empty());
}

// audioMasterUpdateDisplay only marks the list as changed. The republish happens on the next idle,
// which stands in for the view timer, so defaults move to current values (0.75 for parameter 33)
// only after it.
TEST_F(WrapperTest, DisplayUpdatesRebuildTheListAtTheNextTimerWakeup) {
    auto instance = start();
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    ZODIRWrapperParameters& w = wrapperOf(*instance);
    ASSERT_EQ(kAAXSuccess, instance->setBypass(true));

    probeOf(*instance).setParameter(33, 0.75f);
    double before = 0.0, value = 0.0;
    instance->effect().ParameterDefault("33", &before);
    EXPECT_NE(0.75, before);

    EXPECT_EQ(0, ask(*instance, audioMasterUpdateDisplay));
    EXPECT_TRUE(w.parametersChanged());
    instance->effect().ParameterDefault("33", &value);
    EXPECT_EQ(before, value) << "not before the timer";

    instance->idle();  // the host's view timer
    EXPECT_FALSE(w.parametersChanged());
    instance->effect().ParameterDefault("33", &value);
    EXPECT_FLOAT_EQ(0.75f, static_cast<float>(value));
    instance->effect().ParameterValue("MasterBypass", &value);
    EXPECT_EQ(1.0, value) << "the host's bypass survives the rebuild";
    EXPECT_EQ(117u, instance->parameters().size());
}

// The hook calls updateParameters while initialise is passing the sample rate. The unchanged count
// of name requests (116, one publish) shows that call published nothing, and the single 48000
// entry shows the rate was passed once.
TEST_F(WrapperTest, NothingIsPublishedWhileTheSampleRateIsPassed) {
    auto instance = make();
    instance->setSampleRate(48000.0);
    testsupport::ProbeUniClient& probe = probeOf(*instance);
    ZODIRWrapperParameters& w = wrapperOf(*instance);
    int namesBefore = -1, namesAfter = -2;
    probe.onSetSampleRate = [&] {
        namesBefore = probe.nameCalls;
        w.updateParameters();
        namesAfter = probe.nameCalls;
    };
    ASSERT_EQ(kAAXSuccess, instance->initialize());
    EXPECT_EQ(116, namesBefore) << "published once, before the rate";
    EXPECT_EQ(namesBefore, namesAfter);
    EXPECT_EQ(std::vector<float>{48000.0f}, probe.sampleRates);
}

// When the host cannot report a rate, 44100 is used. The rate the plug-in gets is then checked
// four ways: the rates it was given, its own getSampleRate, audioMasterGetSampleRate and the time
// info.
TEST_F(WrapperTest, EffectInitFallsBackTo44100And120) {
    struct Case {
        bool rate, tempo;
        double expectRate, expectTempo;
    } cases[] = {{true, true, 48000.0, 97.0},
                 {false, true, 44100.0, 97.0},
                 {true, false, 48000.0, 120.0},
                 {false, false, 44100.0, 120.0}};
    for (const Case& c : cases) {
        auto instance = make();
        instance->setSampleRate(48000.0);
        instance->setSampleRateAvailable(c.rate);
        instance->transport().setTempo(97.0);
        instance->transport().setTempoAvailable(c.tempo);
        ASSERT_EQ(kAAXSuccess, instance->initialize());
        instance->transport().setTempoAvailable(true);
        EXPECT_EQ(std::vector<float>{static_cast<float>(c.expectRate)}, probeOf(*instance).sampleRates);
        EXPECT_EQ(c.expectRate, probeOf(*instance).getSampleRate());
        EXPECT_EQ(static_cast<VstIntPtr>(c.expectRate), ask(*instance, audioMasterGetSampleRate));
        const auto* time = reinterpret_cast<const VstTimeInfo*>(ask(*instance, audioMasterGetTime));
        EXPECT_EQ(c.expectRate, time->sampleRate);
        EXPECT_EQ(0.0, time->barStartPos);
    }
}

// ---- The callback

TEST_F(WrapperTest, CallbackTableAnswersLikeTheHost) {
    auto instance = start();
    instance->setSampleRate(44100.0);
    char text[kVstStringBufferSize] = "x";
    EXPECT_EQ(2, ask(*instance, audioMasterVersion));
    EXPECT_EQ(1, ask(*instance, audioMasterGetVendorString, 0, text));
    EXPECT_STREQ("ZODIR", text);
    std::strcpy(text, "x");
    EXPECT_EQ(1, ask(*instance, audioMasterGetProductString, 0, text));
    EXPECT_STREQ("ZODIR", text);
    EXPECT_EQ(0, ask(*instance, audioMasterGetVendorString, 0, nullptr));

    struct CanDo {
        const char* text;
        VstIntPtr answer;
    } canDo[] = {{"sendVstMidiEvent", 1}, {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},
                 {"offline", 0},          {"sendVstEvents", 0},       {"", 0}};
    for (const CanDo& c : canDo)
        EXPECT_EQ(c.answer, ask(*instance, audioMasterCanDo, 0, const_cast<char*>(c.text))) << c.text;
    EXPECT_EQ(0, ask(*instance, audioMasterCanDo, 0, nullptr));

    // Opcodes without an answer, including the wrapper's own update-names opcode, return 0.
    for (VstInt32 other : {VstInt32(2), VstInt32(6), VstInt32(9), VstInt32(14), VstInt32(100),
                           VstInt32(audioMasterZMUpdateParameterNames)})
        EXPECT_EQ(0, ask(*instance, other)) << other;

    // An AEffect that was never registered, or a null one, finds no wrapper, so every opcode
    // returns 0.
    AEffect stranger{};
    for (VstInt32 opcode : {audioMasterVersion, audioMasterGetTime, audioMasterCanDo, audioMasterGetVendorString})
        EXPECT_EQ(0, ZODIRWrapperParameters::UniClientCallback(&stranger, opcode, 0, 0, text, 0.0f));
    EXPECT_EQ(0, ZODIRWrapperParameters::UniClientCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f));
}

// Begin, automate and end are queued and handed to the host on its idle. The host sees a touch and
// a release on id "12", keeps 0.5 as the value, and its answer reaches the plug-in exactly once.
TEST_F(WrapperTest, AutomationAndEditsGoToTheHost) {
    auto instance = start();
    testsupport::ProbeUniClient& probe = probeOf(*instance);
    probe.parameterCalls.clear();
    EXPECT_EQ(0, ask(*instance, audioMasterBeginEdit, 12));
    EXPECT_EQ(0, ask(*instance, audioMasterAutomate, 12, nullptr, 0.5f));
    EXPECT_EQ(0, ask(*instance, audioMasterEndEdit, 12));
    instance->idle();  // the host answers on its main thread
    std::vector<AAXHostInstance::Gesture> gestures = instance->takeGestures();
    ASSERT_EQ(2u, gestures.size());
    EXPECT_TRUE(gestures[0].touch);
    EXPECT_EQ("12", gestures[0].id);
    EXPECT_FALSE(gestures[1].touch);
    EXPECT_EQ("12", gestures[1].id);
    double value = 0.0;
    instance->parameterValue("12", &value);
    EXPECT_EQ(0.5, value);
    EXPECT_EQ((std::vector<std::pair<VstInt32, float>>{{12, 0.5f}}), probe.parameterCalls)
        << "the host's answer reaches the plug-in";
}

// This transport counts 960000 ticks per quarter, so tick 1920000 is ppq 2.0 and a loop end of
// 3840000 is 4.0.
TEST_F(WrapperTest, TimeInfoFollowsTheTransport) {
    auto instance = start();
    AAXHostTransport& t = instance->transport();
    t.setTempo(133.0);
    t.setMeter(7, 8);
    t.setLoop(true, 0, 3840000);
    t.setPlaying(false);
    t.setTickPosition(1920000);
    const auto* time = reinterpret_cast<const VstTimeInfo*>(ask(*instance, audioMasterGetTime));
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(0.0, time->cycleStartPos);
    EXPECT_EQ(4.0, time->cycleEndPos);
    EXPECT_EQ(kVstCyclePosValid | kVstTransportCycleActive, time->flags);
    EXPECT_EQ(133.0, time->tempo);
    EXPECT_EQ(7, time->timeSigNumerator);
    EXPECT_EQ(8, time->timeSigDenominator);
    EXPECT_EQ(2.0, time->ppqPos);

    // In the flags, 0x1000 (kVstCyclePosValid) is always set, 0x4 (kVstTransportCycleActive)
    // follows looping and 0x2 follows playing. Traced: -960000 ticks becomes ppq -1.0 and 96000000
    // becomes 100.0, and the loop 960000 to 1920000 maps to cycle 1.0 to 2.0.
    struct Case {
        bool playing, looping;
        std::int64_t ticks;
        VstInt32 flags;
        double ppq;
    } cases[] = {
        {true, true, 480000, 0x1000 | 0x4 | 0x2, 0.5},
        {true, false, 0, 0x1000 | 0x2, 0.0},
        {false, false, -960000, 0x1000, -1.0},  // pre-roll
        {false, true, 96000000, 0x1000 | 0x4, 100.0},
    };
    for (const Case& c : cases) {
        t.setPlaying(c.playing);
        t.setLoop(c.looping, 960000, 1920000);
        t.setTickPosition(c.ticks);
        time = reinterpret_cast<const VstTimeInfo*>(ask(*instance, audioMasterGetTime));
        EXPECT_EQ(c.flags, time->flags) << c.ticks;
        EXPECT_EQ(c.ppq, time->ppqPos) << c.ticks;
        EXPECT_EQ(1.0, time->cycleStartPos);
        EXPECT_EQ(2.0, time->cycleEndPos);
        EXPECT_EQ(0.0, time->samplePos);
        EXPECT_EQ(0.0, time->nanoSeconds);
    }

    // A transport that answers nothing leaves the local defaults.
    t.setAvailable(false);
    // With no transport answers, the tempo, meter, ppq and cycle end keep their local values (120,
    // 4/4, 0, 0), and only the cycle-position flag stays set.
    time = reinterpret_cast<const VstTimeInfo*>(ask(*instance, audioMasterGetTime));
    EXPECT_EQ(120.0, time->tempo);
    EXPECT_EQ(4, time->timeSigNumerator);
    EXPECT_EQ(4, time->timeSigDenominator);
    EXPECT_EQ(0.0, time->ppqPos);
    EXPECT_EQ(0.0, time->cycleEndPos);
    EXPECT_EQ(kVstCyclePosValid, time->flags);
}

// Uses the wrapper without a host instance, on BareController. With 0 ticks per quarter the
// position stays 0 while the tempo (90) and the rate (96000) still come from the controller.
TEST_F(WrapperTest, TimeInfoWithoutTicksPerQuarterOrTransport) {
    std::unique_ptr<AAX_CEffectParameters> effect(ZODIRWrapperParameters::Create());
    auto& w = dynamic_cast<ZODIRWrapperParameters&>(*effect);
    BareController controller;
    ASSERT_EQ(kAAXSuccess, effect->InitializeWithHost(&controller));
    const VstTimeInfo* time = w.getTimeInfo();
    EXPECT_EQ(0.0, time->ppqPos) << "no division by 0 ticks per quarter";
    EXPECT_EQ(90.0, time->tempo);
    EXPECT_EQ(96000.0, time->sampleRate);

    // Without a transport, getTimeInfo returns the record byte for byte as it was, with tempo 120
    // and no flags. Both effects are uninitialised explicitly while their controllers are still in
    // scope.
    std::unique_ptr<AAX_CEffectParameters> other(ZODIRWrapperParameters::Create());
    BareController noTransport;
    noTransport.withTransport = false;
    ASSERT_EQ(kAAXSuccess, other->InitializeWithHost(&noTransport));
    auto& w2 = dynamic_cast<ZODIRWrapperParameters&>(*other);
    VstTimeInfo before = *w2.getTimeInfo();
    EXPECT_EQ(0, std::memcmp(&before, w2.getTimeInfo(), sizeof before)) << "returned unchanged";
    EXPECT_EQ(120.0, before.tempo);
    EXPECT_EQ(0, before.flags);
    effect->Uninitialize();
    other->Uninitialize();
}

// A list holding only a sysex event (type 6) stores nothing and returns 0, so 1 means at least one
// MIDI event was taken.
TEST_F(WrapperTest, MidiFromThePlugInIsKeptUpTo256) {
    auto instance = start();
    ZODIRWrapperParameters& w = wrapperOf(*instance);
    std::vector<VstMidiEvent> records(300);
    VstEvent sysex{};
    sysex.type = 6;
    VstEvents list{};
    list.events[0] = &sysex;
    list.numEvents = 1;
    EXPECT_EQ(0, ask(*instance, audioMasterProcessEvents, 0, &list)) << "no MIDI in the list";
    EXPECT_EQ(0u, w.pluginMidi().count);

    // Record 3 is replaced by the sysex, so the first call stores 255 events. The second call can
    // add only one more before the 256-record capacity is full, and the stored record at index 3
    // is the one with deltaFrames 4.
    list.numEvents = 300;  // more than the list can hold: only 256 are read
    for (int i = 0; i < kVstMaxEvents; ++i) {
        records[i].type = kVstMidiType;
        records[i].deltaFrames = i;
        records[i].midiData[0] = static_cast<char>(0x90);
        records[i].midiData[1] = static_cast<char>(i & 0x7F);
        list.events[i] = reinterpret_cast<VstEvent*>(&records[i]);
    }
    list.events[3] = &sysex;
    EXPECT_EQ(1, ask(*instance, audioMasterProcessEvents, 0, &list));
    EXPECT_EQ(255u, w.pluginMidi().count);
    EXPECT_EQ(1, ask(*instance, audioMasterProcessEvents, 0, &list));
    EXPECT_EQ(256u, w.pluginMidi().count) << "the rest is dropped";
    EXPECT_EQ(4, w.pluginMidi().first[3].deltaFrames) << "the sysex was skipped";
    EXPECT_EQ(0, ask(*instance, audioMasterProcessEvents, 0, nullptr));
}

// ---- Chunks

TEST_F(WrapperTest, ChunkBytesAreKeptPerThread) {
    auto instance = start();
    testsupport::ProbeUniClient& probe = probeOf(*instance);
    probe.chunkBytes = {1, 2, 3, 0, 5, 6, 7, 8};
    probe.stampRequests = true;
    AAX_CEffectParameters& e = instance->effect();
    const AAX_TypeId id = ZODIRWrapperParameters::kChunkId;

    std::int32_t count = 0;
    AAX_TypeId chunkId = 0;
    // There is one chunk, and asking for index 5 still yields its id.
    EXPECT_EQ(kAAXSuccess, e.GetNumberOfChunks(&count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(kAAXSuccess, e.GetChunkIDFromIndex(5, &chunkId));
    EXPECT_EQ(AAX_FourCC("zms1"), chunkId);

    auto fetch = [&](std::vector<char>* out) {
        out->assign(16, 0);
        AAX_SPlugInChunk record;
        record.chunkId = id;
        record.byteCount = 16;
        record.data = out->data();
        AAX_Result r = e.GetChunk(id, &record);
        out->resize(r == kAAXSuccess ? static_cast<std::size_t>(record.byteCount) : 0);
        return r;
    };
    std::vector<char> bytes;
    // GetChunk fails unless the same thread asked for the size first, and it hands the captured
    // bytes out only once.
    EXPECT_EQ(kAAXErrorChunk, fetch(&bytes)) << "no size asked first";

    // Two threads, each asking for the size and then the data, interleaved.
    std::promise<void> workerAsked, mainAsked;
    std::vector<char> workerBytes;
    AAX_Result workerResult = -1;
    std::thread worker([&] {
        std::uint32_t size = 0;
        e.GetChunkSize(id, &size);
        workerAsked.set_value();
        mainAsked.get_future().wait();
        workerResult = fetch(&workerBytes);
    });
    workerAsked.get_future().wait();
    std::uint32_t size = 0;
    ASSERT_EQ(kAAXSuccess, e.GetChunkSize(id, &size));
    EXPECT_EQ(8u, size);
    mainAsked.set_value();
    worker.join();
    ASSERT_EQ(kAAXSuccess, workerResult);
    EXPECT_EQ((std::vector<char>{1, 2, 3, 1, 5, 6, 7, 8}), workerBytes) << "the worker's own take";
    ASSERT_EQ(kAAXSuccess, fetch(&bytes));
    EXPECT_EQ((std::vector<char>{1, 2, 3, 2, 5, 6, 7, 8}), bytes) << "the main thread's own take";
    EXPECT_EQ(kAAXErrorChunk, fetch(&bytes)) << "handed out once";

    // A record too small keeps the bytes for a second try.
    ASSERT_EQ(kAAXSuccess, e.GetChunkSize(id, &size));
    std::vector<char> small(4, 9);
    AAX_SPlugInChunk record;
    record.chunkId = id;
    record.byteCount = 4;
    record.data = small.data();
    EXPECT_EQ(kAAXErrorInvalidArgument, e.GetChunk(id, &record));
    EXPECT_EQ(std::vector<char>(4, 9), small);
    EXPECT_EQ(4, record.byteCount);
    EXPECT_EQ(kAAXSuccess, fetch(&bytes));

    // Other ids belong to the base.
    EXPECT_EQ(kAAXErrorUnknownChunk, e.GetChunkSize(AAX_FourCC("abcd"), &size));
    EXPECT_EQ(kAAXErrorUnknownChunk, e.GetChunk(AAX_FourCC("abcd"), &record));
    EXPECT_EQ(kAAXErrorUnknownChunk, e.SetChunk(AAX_FourCC("abcd"), &record));
}

// Success from SetChunk depends on the plug-in accepting the state. A record without data, or no
// record at all, is a null object, and a negative byte count is an invalid argument.
TEST_F(WrapperTest, SetChunkReportsWhetherThePlugInTookTheState) {
    auto instance = start();
    testsupport::ProbeUniClient& probe = probeOf(*instance);
    const std::vector<std::uint8_t> state = {5, 0, 0, 0, 15, 0, 0, 0};
    EXPECT_EQ(kAAXSuccess, instance->setChunk(state));
    EXPECT_EQ(state, probe.chunkTaken);
    probe.acceptChunk = false;
    EXPECT_EQ(kAAXErrorInvalidArgument, instance->setChunk(state)) << "a refused state is no success";

    AAX_SPlugInChunk broken;
    broken.byteCount = 8;
    EXPECT_EQ(kAAXErrorNullObject, instance->effect().SetChunk(ZODIRWrapperParameters::kChunkId, &broken));
    EXPECT_EQ(kAAXErrorNullObject, instance->effect().SetChunk(ZODIRWrapperParameters::kChunkId, nullptr));
    char byte = 0;
    broken.data = &byte;
    broken.byteCount = -1;
    EXPECT_EQ(kAAXErrorInvalidArgument, instance->effect().SetChunk(ZODIRWrapperParameters::kChunkId, &broken));
}

// With no probe factory the real plug-in object is made. The first three bytes of its state, read
// little-endian, equal the state's length in 32-bit words, and a state read back after setting is
// identical to the one set.
TEST_F(WrapperTest, TheProductsStateTravelsWholeAndDamagedStatesAreRefused) {
    ZODIRWrapperParameters::setPluginFactory(nullptr);  // the plain plug-in object
    auto instance = start();
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(kAAXSuccess, instance->getChunk(&bytes));
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes.size() / 4, static_cast<std::size_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16));
    EXPECT_EQ(kAAXSuccess, instance->setChunk(bytes));
    std::vector<std::uint8_t> again;
    ASSERT_EQ(kAAXSuccess, instance->getChunk(&again));
    EXPECT_EQ(bytes, again);

    // A 4-byte state, and a full state cut short by 4 bytes, are both refused.
    EXPECT_EQ(kAAXErrorInvalidArgument, instance->setChunk({5, 0, 0, 0}));
    EXPECT_EQ(kAAXErrorInvalidArgument, instance->setChunk(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 4)));
}

// ---- The editor window

TEST_F(WrapperTest, GuiSizesDrawsAndIdlesTheEditor) {
    auto instance = start();
    ZODIRWrapperParameters& w = wrapperOf(*instance);
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    auto* gui = dynamic_cast<ZODIRWrapperParameters::ZODIRWrapperCustomView*>(instance->editor());
    ASSERT_NE(nullptr, gui);
    EXPECT_EQ(&w, gui->wrapper());
    EXPECT_EQ(gui, w.gui());
    AAX_Point size;
    EXPECT_EQ(kAAXSuccess, gui->GetViewSize(&size));
    EXPECT_EQ(1024.0f, size.horizontal);
    EXPECT_EQ(640.0f, size.vertical);
    EXPECT_EQ(1, ask(*instance, audioMasterSizeWindow));
    EXPECT_EQ(1024.0f, instance->viewContainer().size().horizontal);
    EXPECT_EQ(640.0f, instance->viewContainer().size().vertical);
    instance->viewContainer().refuseResize(true);
    EXPECT_EQ(0, ask(*instance, audioMasterSizeWindow));

    // A recording editor in place of the product's.
    RecordingEditor recorder;
    AEffEditor* own = probeOf(*instance).hostEditor;
    probeOf(*instance).hostEditor = &recorder;
    // AAX_Rect is top, left, width, height, and the coordinates are truncated into an ERect: 10.9
    // becomes top 10, 20.2 becomes left 20, 300.7 becomes right 300 and 200.5 becomes bottom 200.
    // A null rect draws the editor's whole rect.
    AAX_Rect rect{10.9f, 20.2f, 300.7f, 200.5f};
    EXPECT_EQ(kAAXSuccess, gui->Draw(&rect));
    EXPECT_EQ(kAAXSuccess, gui->Draw(nullptr));
    ASSERT_EQ(2u, recorder.drawn.size());
    EXPECT_EQ(10, recorder.drawn[0].top);
    EXPECT_EQ(20, recorder.drawn[0].left);
    EXPECT_EQ(200, recorder.drawn[0].bottom) << "bottom takes the height";
    EXPECT_EQ(300, recorder.drawn[0].right) << "right takes the width";
    EXPECT_EQ(0, recorder.drawn[1].top);
    EXPECT_EQ(0, recorder.drawn[1].left);
    EXPECT_EQ(640, recorder.drawn[1].bottom);
    EXPECT_EQ(1024, recorder.drawn[1].right);
    // The view timer idles the editor, and closing the window closes the editor and clears the
    // wrapper's link to its view.
    EXPECT_EQ(kAAXSuccess, gui->TimerWakeup());
    EXPECT_EQ(1, recorder.idles);
    ASSERT_EQ(kAAXSuccess, instance->closeEditor());
    EXPECT_EQ(1, recorder.closes);
    EXPECT_EQ(nullptr, w.gui());
    probeOf(*instance).hostEditor = own;

    // The window opens on the host's native view.
    probeOf(*instance).hostEditor = &recorder;
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    EXPECT_EQ(1, recorder.opens);
    EXPECT_EQ(instance->viewContainer().NativeView(), recorder.getSystemWindow());
    ASSERT_EQ(kAAXSuccess, instance->closeEditor());
    probeOf(*instance).hostEditor = own;
}

// A view created without InitializeWithHost has no wrapper, so each call reports a null object.
TEST_F(WrapperTest, GuiWithoutWrapperOrEditorAnswersNullObject) {
    std::unique_ptr<AAX_CEffectGUI> lone(ZODIRWrapperParameters::ZODIRWrapperCustomView::Create());
    AAX_Point size;
    AAX_Rect rect;
    EXPECT_EQ(kAAXErrorNullObject, lone->GetViewSize(&size));
    EXPECT_EQ(kAAXErrorNullObject, lone->Draw(&rect));
    EXPECT_EQ(kAAXErrorNullObject, lone->TimerWakeup());

    auto instance = start();
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    AAX_CEffectGUI* gui = instance->editor();
    AEffEditor* own = probeOf(*instance).hostEditor;
    // Without a plug-in editor each call also fails; putting the editor back makes the timer
    // succeed again.
    probeOf(*instance).hostEditor = nullptr;
    EXPECT_EQ(kAAXErrorNullObject, gui->GetViewSize(&size));
    EXPECT_EQ(kAAXErrorNullObject, gui->Draw(nullptr));
    EXPECT_EQ(kAAXErrorNullObject, gui->TimerWakeup());
    probeOf(*instance).hostEditor = own;
    EXPECT_EQ(kAAXSuccess, gui->TimerWakeup());
    // After the effect is uninitialised while the window is still open, the view no longer reaches
    // a plug-in and reports a null object.
    EXPECT_EQ(kAAXSuccess, instance->effect().Uninitialize()) << "the plug-in goes while the window is open";
    EXPECT_EQ(kAAXErrorNullObject, gui->GetViewSize(&size));
}

// After close, the wrapper holds no view, so the plug-in's resize request returns 0.
TEST_F(WrapperTest, NoCallTouchesADestroyedGui) {
    auto instance = start();
    ZODIRWrapperParameters& w = wrapperOf(*instance);
    ASSERT_EQ(kAAXSuccess, instance->openEditor());
    ASSERT_EQ(kAAXSuccess, instance->closeEditor());
    EXPECT_EQ(nullptr, w.gui());
    EXPECT_EQ(0, ask(*instance, audioMasterSizeWindow));

    // A GUI object deleted while it still has its view.
    AAXHostViewContainer container;
    // Destroying a view that still has its container clears the wrapper's pointer in its
    // destructor, so a later resize request finds no view and returns 0.
    std::unique_ptr<AAX_CEffectGUI> gui(ZODIRWrapperParameters::ZODIRWrapperCustomView::Create());
    BareController controller;
    ASSERT_EQ(kAAXSuccess, gui->InitializeWithHost(&controller, &w));
    gui->SetEditorView(&container);
    EXPECT_EQ(gui.get(), w.gui());
    gui.reset();
    EXPECT_EQ(nullptr, w.gui());
    EXPECT_EQ(0, ask(*instance, audioMasterSizeWindow));
}

// ---- A plug-in object that could not be made

TEST_F(WrapperTest, FailedAllocationLeavesAWrapperThatDoesNothing) {
    probes.failAllocation = true;
    const std::int64_t before = StaticHandler2::count();
    auto instance = make();
    ZODIRWrapperParameters& w = wrapperOf(*instance);
    EXPECT_EQ(nullptr, w.client());
    EXPECT_EQ(nullptr, w.effect());
    EXPECT_EQ(before, StaticHandler2::count()) << "nothing registered";

    // Every later call fails in its own way: initialise and chunk calls report a null object, and
    // a parameter id is unknown because nothing was published. The editor opens, but it answers
    // null object.
    EXPECT_EQ(kAAXErrorNullObject, instance->initialize());
    EXPECT_TRUE(instance->parameters().empty());
    std::uint32_t size = 0;
    EXPECT_EQ(kAAXErrorNullObject, instance->effect().GetChunkSize(ZODIRWrapperParameters::kChunkId, &size));
    EXPECT_EQ(kAAXErrorNullObject, instance->setChunk({5, 0, 0, 0}));
    EXPECT_EQ(kAAXErrorUnknownParameter, instance->setParameter("7", 1.0));
    EXPECT_EQ(kAAXSuccess, instance->openEditor());
    AAX_Point point;
    EXPECT_EQ(kAAXErrorNullObject, instance->editor()->GetViewSize(&point));
    EXPECT_EQ(kAAXErrorNullObject, instance->editor()->TimerWakeup());

    // Two blocks of noise with different seeds, plus a MIDI note, still come out unchanged, so
    // audio passes through with no plug-in behind it.
    std::vector<float> l = wrappertest::noise(256, 1), r = wrappertest::noise(256, 2), ol(256), orr(256);
    const float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    instance->midi().add(0, 0x90, 60, 100);
    instance->process(in, out, 256);
    instance->process(in, out, 256);
    EXPECT_EQ(l, ol) << "audio passes through";
    EXPECT_EQ(r, orr);
    EXPECT_EQ(kAAXSuccess, instance->uninitialize());
}
