/*
 * Tests the VST2 plug-in base through Probe, a subclass that records what its virtual operations
 * receive, and RecordingHost, whose static callback logs each request and answers from its answers
 * table. The cases check how the AEffect record is filled and how set-up calls change it, how the
 * dispatcher routes opcodes to the plug-in and refuses bad arguments, and that requests reach the
 * host with their arguments. They also cover the 64-character string limit, the no-callback case,
 * editor ownership and the default pass-through processing.
 */
#include "Platform/VST2/AudioEffectX.h"

#include "Platform/VST2/AEffEditor.h"
#include "Platform/VST2/VstEvents.h"
#include "Platform/VST2/VstTimeInfo.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using testsupport::RecordingHost;

namespace {

// A plug-in that records what reaches its virtual operations.
class Probe : public AudioEffectX {
public:
    // By default the plug-in talks to RecordingHost's callback with 3 programs and 5 parameters;
    // passing nullptr builds one with no host.
    Probe(audioMasterCallback cb = &RecordingHost::callback, VstInt32 programs = 3, VstInt32 params = 5)
        : AudioEffectX(cb, programs, params) {}

    void setParameter(VstInt32 index, float value) override { set.emplace_back(index, value); }
    // It hands out its own 12-byte array, so the dispatcher's result can be compared by pointer.
    VstInt32 getChunk(void** data, bool isPreset) override {
        *data = chunk;
        chunkPreset = isPreset;
        return 12;
    }
    // It keeps the pointer and size exactly as the dispatcher passed them.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
        taken = data;
        takenSize = byteSize;
        chunkPreset = isPreset;
        return 1;
    }
    VstInt32 processEvents(VstEvents* events) override {
        seenEvents = events;
        return 1;
    }
    void suspend() override { mains.push_back("suspend"); }
    void resume() override { mains.push_back("resume"); }

    std::vector<std::pair<VstInt32, float>> set;
    char chunk[12] = {};
    void* taken = nullptr;
    // -1 tells a setChunk that never ran apart from one that received a size of 0.
    VstInt32 takenSize = -1;
    bool chunkPreset = false;
    VstEvents* seenEvents = nullptr;
    // Holds suspend and resume in the order the dispatcher called them.
    std::vector<std::string> mains;
};

// An editor that records its closing and destruction into a shared log.
class LoggingEditor : public AEffEditor {
public:
    // The log is held by reference, so the vector must outlive the editor.
    explicit LoggingEditor(std::vector<std::string>& log) : log(log) {}
    ~LoggingEditor() override { log.push_back("deleted"); }
    // Logs first, then calls the base close so that the base still clears its open state.
    void close() override {
        log.push_back("closed");
        AEffEditor::close();
    }
    std::vector<std::string>& log;
};

}  // namespace

// Placement new over memory filled with a pattern shows any field the constructor leaves
// unwritten.
TEST(AudioEffect, TheRecordIsClearedBeforeItIsFilled) {
    // Built over memory full of garbage, the record holds only what the
    // constructor puts there.
    alignas(Probe) unsigned char storage[sizeof(Probe)];
    // A plain stack array would often already hold zeros; 0xA5 makes a skipped field visible.
    std::memset(storage, 0xA5, sizeof storage);
    // Because the object lives in a local buffer, it is ended by the explicit destructor call at
    // the end of the test rather than by delete.
    Probe* probe = new (storage) Probe(nullptr, 7, 9);
    const AEffect& e = *probe->getAeffect();

    EXPECT_EQ(probe, e.object);
    EXPECT_EQ(nullptr, e.user);
    EXPECT_EQ(0, e.uniqueID);
    EXPECT_EQ(0, e.flags);
    EXPECT_EQ(7, e.numPrograms);
    EXPECT_EQ(9, e.numParams);
    // The base starts with one input and one output.
    EXPECT_EQ(1, e.numInputs);
    EXPECT_EQ(1, e.numOutputs);
    EXPECT_EQ(&AudioEffect::dispatchEffectClass, e.dispatcher);
    EXPECT_EQ(&AudioEffect::processClassReplacing, e.processReplacing);
    EXPECT_EQ(&AudioEffect::setParameterClass, e.setParameter);
    EXPECT_EQ(&AudioEffect::getParameterClass, e.getParameter);
    EXPECT_EQ(&AudioEffect::hostUndoClass, e.hostUndo);
    EXPECT_EQ(&AudioEffect::hostRedoClass, e.hostRedo);
    EXPECT_EQ(&AudioEffect::openClassAbout, e.openAbout);
    EXPECT_EQ(&AudioEffect::openClassHelp, e.openHelp);
    EXPECT_EQ(&AudioEffect::checkForUpdatesClass, e.checkForUpdates);
    EXPECT_EQ(&AudioEffect::grabsAllKeysClass, e.grabsAllKeys);
    EXPECT_EQ(&AudioEffect::getVisibleKeyMaskBitClass, e.getVisibleKeyMaskBit);
    // The base leaves these later entries null.
    EXPECT_EQ(nullptr, e.getSubPresetNames);
    EXPECT_EQ(nullptr, e.setSubPreset);
    EXPECT_EQ(nullptr, e.setCustomVariableInt);
    EXPECT_EQ(nullptr, e.setCustomVariableFloat);
    EXPECT_EQ(nullptr, probe->getEditor());
    // The rate and block size start at 44100 and 1024.
    EXPECT_EQ(44100.0f, probe->getSampleRate());
    EXPECT_EQ(1024, probe->getBlockSize());
    probe->~Probe();
}

TEST(AudioEffect, TheDispatcherServesRateChunksAndEvents) {
    Probe probe;
    AEffect* e = probe.getAeffect();

    // The sample rate arrives in the float opt argument.
    EXPECT_EQ(0, e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f));
    EXPECT_EQ(48000.0f, probe.getSampleRate());

    // Block sizes that are not positive or do not fit are refused.
    for (VstIntPtr size : {VstIntPtr{256}, VstIntPtr{0}, VstIntPtr{-4}, VstIntPtr{0x80000000LL}})
        EXPECT_EQ(0, e->dispatcher(e, effSetBlockSize, 0, size, nullptr, 0.0f));
    // Only 256 was accepted; 0, -4 and 0x80000000, which does not fit a VstInt32, left it
    // unchanged.
    EXPECT_EQ(256, probe.getBlockSize());

    // Any nonzero value, 7 among them, counts as on and calls resume; 0 calls suspend.
    for (VstIntPtr on : {0, 1, 0, 7})
        EXPECT_EQ(0, e->dispatcher(e, effMainsChanged, 0, on, nullptr, 0.0f));
    EXPECT_EQ((std::vector<std::string>{"suspend", "resume", "suspend", "resume"}), probe.mains);

    struct ChunkCase {
        VstInt32 index;
        bool preset;
    };
    // Index 0 reaches the plug-in with isPreset false, and index 1 with true.
    for (const ChunkCase c : {ChunkCase{0, false}, ChunkCase{1, true}}) {
        void* data = nullptr;
        EXPECT_EQ(12, e->dispatcher(e, effGetChunk, c.index, 0, &data, 0.0f));
        EXPECT_EQ(probe.chunk, data);
        EXPECT_EQ(c.preset, probe.chunkPreset);

        char bytes[8] = {};
        // For effSetChunk the byte count travels in value and the data in ptr.
        EXPECT_EQ(1, e->dispatcher(e, effSetChunk, c.index, 8, bytes, 0.0f));
        EXPECT_EQ(bytes, probe.taken);
        EXPECT_EQ(8, probe.takenSize);
        EXPECT_EQ(c.preset, probe.chunkPreset);
    }

    VstEvents events{};
    EXPECT_EQ(1, e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f));
    EXPECT_EQ(&events, probe.seenEvents);

    // Missing or impossible arguments are refused without reaching the
    // plug-in.
    probe.taken = nullptr;
    // Both fields are cleared so that the refused calls below can be shown not to reach the
    // plug-in.
    probe.seenEvents = nullptr;
    // A null out-pointer for the chunk is refused.
    EXPECT_EQ(0, e->dispatcher(e, effGetChunk, 0, 0, nullptr, 0.0f));
    EXPECT_EQ(0, e->dispatcher(e, effSetChunk, 0, 8, nullptr, 0.0f));
    char bytes[4] = {};
    // A negative size is refused even though the data pointer is valid.
    EXPECT_EQ(0, e->dispatcher(e, effSetChunk, 0, -1, bytes, 0.0f));
    EXPECT_EQ(0, e->dispatcher(e, effProcessEvents, 0, 0, nullptr, 0.0f));
    EXPECT_EQ(nullptr, probe.taken);
    EXPECT_EQ(nullptr, probe.seenEvents);
    // An opcode the dispatcher does not know answers 0.
    EXPECT_EQ(0, e->dispatcher(e, 9999, 0, 0, nullptr, 0.0f));

    // The identity queries of the plain base answer "unknown".
    char name[kVstStringBufferSize] = "x";
    // The buffer starts as "x", so an empty result proves the base wrote into it.
    EXPECT_EQ(0, e->dispatcher(e, effGetEffectName, 0, 0, name, 0.0f));
    EXPECT_STREQ("", name);
    EXPECT_EQ(0, e->dispatcher(e, effCanDo, 0, 0, const_cast<char*>("plugAsSend"), 0.0f));
    EXPECT_EQ(kPlugCategUnknown, e->dispatcher(e, effGetPlugCategory, 0, 0, nullptr, 0.0f));
}

// A null effect, or a record whose object is unset, makes every static forwarder return 0 or false
// without calling anything.
TEST(AudioEffect, ForwardersWithoutAnObjectDoNothing) {
    AEffect empty{};
    float* none[2] = {nullptr, nullptr};
    EXPECT_EQ(0, AudioEffect::dispatchEffectClass(nullptr, effGetVendorVersion, 0, 0, nullptr, 0.0f));
    EXPECT_EQ(0, AudioEffect::dispatchEffectClass(&empty, effGetVendorVersion, 0, 0, nullptr, 0.0f));
    AudioEffect::processClassReplacing(&empty, none, none, 16);
    AudioEffect::setParameterClass(&empty, 0, 1.0f);
    EXPECT_EQ(0.0f, AudioEffect::getParameterClass(&empty, 0));
    AudioEffect::hostUndoClass(&empty);
    EXPECT_FALSE(AudioEffect::grabsAllKeysClass(&empty));
    EXPECT_EQ(0, AudioEffect::getVisibleKeyMaskBitClass(&empty, 3));
    std::vector<std::string> names{"kept"};
    // The name list is left exactly as it was passed in.
    EXPECT_EQ(0, AudioEffect::getSubPresetNames(&empty, 0, names));
    EXPECT_EQ(std::vector<std::string>{"kept"}, names);
}

TEST(AudioEffect, RequestsReachTheHostWithTheirArguments) {
    RecordingHost host;
    // Each entry gives the callback's return value for one opcode; opcodes not listed answer 0.
    host.answers = {{audioMasterVersion, 2},
                    {audioMasterBeginEdit, 1},
                    {audioMasterCanDo, -1},
                    {audioMasterSizeWindow, 1},
                    {audioMasterProcessEvents, 1}};
    Probe probe;
    AEffect* e = probe.getAeffect();

    EXPECT_EQ(2, probe.getMasterVersion());
    // The value reaches the plug-in's own setParameter and is also sent as audioMasterAutomate,
    // with the index in index and the value in opt.
    probe.setParameterAutomated(4, 0.25f);
    EXPECT_EQ((std::vector<std::pair<VstInt32, float>>{{4, 0.25f}}), probe.set);
    ASSERT_TRUE(host.saw(audioMasterAutomate));
    EXPECT_EQ(4, host.requestsOf(audioMasterAutomate)[0].index);
    EXPECT_EQ(0.25f, host.requestsOf(audioMasterAutomate)[0].opt);
    // The request carries the plug-in's own record as its effect.
    EXPECT_EQ(e, host.requestsOf(audioMasterAutomate)[0].effect);

    EXPECT_TRUE(probe.beginEdit(3));
    EXPECT_FALSE(probe.endEdit(3));  // the host answers 0
    EXPECT_EQ(3, host.requestsOf(audioMasterEndEdit)[0].index);
    // canHostDo returns the host's answer as it is, -1 here, not reduced to a bool.
    EXPECT_EQ(-1, probe.canHostDo("sizeWindow"));
    EXPECT_STREQ("sizeWindow", static_cast<const char*>(host.requestsOf(audioMasterCanDo)[0].ptr));
    EXPECT_TRUE(probe.sizeWindow(640, 480));
    EXPECT_EQ(640, host.requestsOf(audioMasterSizeWindow)[0].index);
    EXPECT_EQ(480, host.requestsOf(audioMasterSizeWindow)[0].value);

    VstTimeInfo info{};
    // The host returns a pointer packed into VstIntPtr, and getTimeInfo turns it back into one.
    host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&info);
    EXPECT_EQ(&info, probe.getTimeInfo(7682));
    // The filter mask travels in value.
    EXPECT_EQ(7682, host.requestsOf(audioMasterGetTime)[0].value);

    VstEvents events{};
    EXPECT_TRUE(probe.sendVstEventsToHost(&events));
    EXPECT_EQ(&events, host.requestsOf(audioMasterProcessEvents)[0].ptr);

    probe.wantEvents();
    ASSERT_EQ(1u, host.requestsOf(audioMasterWantMidi).size());
    // wantEvents sends audioMasterWantMidi with value 1 and sends it only once.
    EXPECT_EQ(1, host.requestsOf(audioMasterWantMidi)[0].value);
}

TEST(AudioEffect, HostStringsAreCutTo64CharactersAndAlwaysTerminated) {
    RecordingHost host;
    Probe probe;
    struct Case {
        std::optional<std::string> answer;
        std::string read;
        bool answered;
    };
    // With no answer the call returns false and leaves an empty string; a 100-character answer is
    // cut to 64.
    const Case cases[] = {
        {std::nullopt, "", false},
        {"ZODIR", "ZODIR", true},
        {std::string(100, 'v'), std::string(64, 'v'), true},
    };
    for (const Case& c : cases) {
        host.vendorString = c.answer;
        host.productString = c.answer;
        char vendor[kVstStringBufferSize];
        char product[kVstStringBufferSize];
        // Both buffers are filled with 'x' so that the terminator must actually be written.
        std::memset(vendor, 'x', sizeof vendor);
        std::memset(product, 'x', sizeof product);
        EXPECT_EQ(c.answered, probe.getHostVendorString(vendor));
        EXPECT_EQ(c.answered, probe.getHostProductString(product));
        EXPECT_EQ(c.read, std::string(vendor));
        EXPECT_EQ(c.read, std::string(product));
    }
}

TEST(AudioEffect, WithoutACallbackEveryRequestAnswersNothing) {
    // With no callback, every request answers 0, false or null.
    Probe probe(nullptr);
    char text[kVstStringBufferSize];
    EXPECT_EQ(0, probe.getMasterVersion());
    EXPECT_FALSE(probe.beginEdit(1));
    EXPECT_FALSE(probe.endEdit(1));
    EXPECT_FALSE(probe.updateDisplay());
    EXPECT_EQ(nullptr, probe.getTimeInfo(0));
    EXPECT_FALSE(probe.sendVstEventsToHost(nullptr));
    EXPECT_FALSE(probe.getHostVendorString(text));
    // text was never initialised, yet the failed request still leaves an empty string in it.
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, probe.canHostDo("x"));
    probe.setParameterAutomated(1, 0.5f);
    // The parameter still reaches the plug-in even though there is no host to tell.
    EXPECT_EQ(1u, probe.set.size());
}

TEST(AudioEffect, SetUpCallsWriteTheRecord) {
    Probe probe;
    const AEffect& e = *probe.getAeffect();
    probe.setUniqueID(vstFourCharCode("zms1"));
    probe.setNumInputs(2);
    probe.setNumOutputs(2);
    probe.canProcessReplacing();
    probe.programsAreChunks();
    EXPECT_EQ(0x7A6D7331, e.uniqueID);
    EXPECT_EQ(2, e.numInputs);
    EXPECT_EQ(2, e.numOutputs);
    EXPECT_EQ(effFlagsCanReplacing | effFlagsProgramChunks, e.flags);
    // Turning chunks off clears only that flag and keeps effFlagsCanReplacing.
    probe.programsAreChunks(false);
    EXPECT_EQ(effFlagsCanReplacing, e.flags);
}

TEST(AudioEffect, OwnsItsEditorAndClosesAnOpenOneBeforeDeletingIt) {
    struct Case {
        bool open;
        std::vector<std::string> log;
    };
    // A closed editor is only deleted; an open one is closed first and then deleted, both when the
    // plug-in is destroyed.
    const Case cases[] = {{false, {"deleted"}}, {true, {"closed", "deleted"}}};
    for (const Case& c : cases) {
        std::vector<std::string> log;
        {
            Probe probe;
            auto* editor = new LoggingEditor(log);
            // setEditor also raises effFlagsHasEditor in the record.
            probe.setEditor(editor);
            EXPECT_EQ(effFlagsHasEditor, probe.getAeffect()->flags & effFlagsHasEditor);
            EXPECT_EQ(editor, vstEditorOf(&probe));
            int view = 0;
            if (c.open) {
                EXPECT_TRUE(editor->open(&view));
            }
            EXPECT_EQ(c.open, editor->isOpen());
        }
        EXPECT_EQ(c.log, log);
    }
    Probe probe;
    // vstEditorOf answers null both for a plug-in with no editor and for a null plug-in.
    EXPECT_EQ(nullptr, vstEditorOf(&probe));
    EXPECT_EQ(nullptr, vstEditorOf(nullptr));
}

TEST(AudioEffect, TheEditorBaseKeepsItsWindowAndRectangle) {
    AEffEditor editor;
    ERect* rect = nullptr;
    // The base hands out its own rectangle, all zeros at first; a null out-pointer is refused.
    EXPECT_TRUE(editor.getRect(&rect));
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(0, rect->right);
    EXPECT_FALSE(editor.getRect(nullptr));
    int view = 0;
    // open keeps the window pointer it was given until close clears it.
    EXPECT_TRUE(editor.open(&view, nullptr));
    EXPECT_EQ(&view, editor.getSystemWindow());
    editor.close();
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(nullptr, editor.getSystemWindow());
}

// With one input and two outputs, the first output gets a copy of the input and the second is
// zeroed.
TEST(AudioEffect, TheDefaultProcessingPassesInputsToOutputs) {
    Probe probe;
    probe.setNumInputs(1);
    probe.setNumOutputs(2);
    float in[4] = {1, 2, 3, 4};
    float outL[4] = {9, 9, 9, 9};
    float outR[4] = {9, 9, 9, 9};
    float* inputs[1] = {in};
    float* outputs[2] = {outL, outR};
    AEffect* e = probe.getAeffect();
    e->processReplacing(e, inputs, outputs, 4);
    EXPECT_EQ(0, std::memcmp(in, outL, sizeof in));
    for (float v : outR)
        EXPECT_EQ(0.0f, v);
}

TEST(AudioEffect, StringCopiesStopAt64Characters) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const std::string longText(80, 'a');
    const Case cases[] = {
        {nullptr, ""}, {"", ""}, {"Stepcairn", "Stepcairn"}, {longText.c_str(), std::string(64, 'a')}};
    for (const Case& c : cases) {
        // Four spare bytes past the 64-character buffer show that nothing is written beyond
        // kVstStringBufferSize.
        char buffer[kVstStringBufferSize + 4];
        std::memset(buffer, '#', sizeof buffer);
        vstStrncpy(buffer, c.text);
        EXPECT_EQ(c.expected, std::string(buffer));
        for (std::size_t i = kVstStringBufferSize; i < sizeof buffer; ++i)
            EXPECT_EQ('#', buffer[i]);
    }
    // A null destination is ignored.
    vstStrncpy(nullptr, "x");
    EXPECT_EQ(0x7A6D7331, vstFourCharCode("zms1"));
}
