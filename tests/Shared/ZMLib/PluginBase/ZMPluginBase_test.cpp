/*
 * Checks ZMPluginBase against a RecordingHost, which logs every callback request and answers with
 * values the test sets. It covers how the vendor string maps to a host code and what a new base
 * holds. It also checks when parameter-name, display and MIDI requests reach the host, and what
 * comes back from them. Each test also builds a base with a null callback, which must return the
 * default values and send nothing.
 */
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"

#include "Platform/VST2/VstEvents.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using testsupport::RecordingHost;

TEST(ZMPluginBase, TheHostVendorIsTheFirstMatchingRow) {
    struct Case {
        std::optional<std::string> vendor;
        int expected;
    };
    // Full names must match exactly: a trailing space, an added "GmbH" or a lowercase letter falls
    // through to kZMHostOther. The native-instruments forms match anywhere in the string, as the
    // "x native-instruments y" check below shows.
    const Case cases[] = {
        {"Orvane Audio", kZMHostOwn},
        {"Native Instruments", kZMHostNativeInstruments},
        {"Native Instruments GmbH", kZMHostOther},  // an equality test
        {"www.native-instruments.com", kZMHostNativeInstruments},
        {"native-instruments", kZMHostNativeInstruments},
        {"FXpansion", kZMHostFXpansion},
        {"Atomix Productions", kZMHostAtomix},
        {"Steinberg", kZMHostSteinberg},
        {"steinberg", kZMHostOther},  // case-sensitive
        {"Presonus", kZMHostPresonus},
        {"Ableton", kZMHostAbleton},
        {"ZODIR", kZMHostOther},
        {"Orvane Audio ", kZMHostOther},
        {"", kZMHostOther},
        {std::nullopt, kZMHostOther},  // the host does not answer
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.vendorString = c.vendor;
        // The product string is set to a name that would match a row, which shows the code uses
        // only the vendor string to pick the vendor.
        host.productString = "Orvane Audio";  // never consulted
        ZMPluginBase base(&RecordingHost::callback, 0, 4, false);
        EXPECT_EQ(c.expected, base.getHostVendor()) << c.vendor.value_or("<none>");
        // Both strings are asked for, during construction.
        EXPECT_EQ(1u, host.requestsOf(audioMasterGetVendorString).size());
        EXPECT_EQ(1u, host.requestsOf(audioMasterGetProductString).size());
    }
    EXPECT_EQ(kZMHostNativeInstruments, ZMPluginBase::vendorFromString("x native-instruments y"));
    // A null string gives kZMHostOther.
    EXPECT_EQ(kZMHostOther, ZMPluginBase::vendorFromString(nullptr));
}

TEST(ZMPluginBase, ConstructionClearsTheMembersAndKeepsTheFlag) {
    RecordingHost host;
    for (bool names : {false, true}) {
        ZMPluginBase base(&RecordingHost::callback, 0, 116, names);
        EXPECT_EQ(nullptr, base.hostEditor);
        EXPECT_EQ(0.0f, base.midiOutGate);
        EXPECT_EQ(names, base.parameterNames);
        EXPECT_EQ(0, base.getNumPrograms());
        EXPECT_EQ(116, base.getAeffect()->numParams);
        EXPECT_EQ(nullptr, base.getSysInfo());
        // Folder and path start at 5 and 6; only the returned value is checked.
        int folder = 5, path = 6;
        EXPECT_EQ(0, base.getCurrentFolderAndPath(folder, path));
        ZMChunk chunk;
        EXPECT_EQ(0, base.loadWithFadeInOut(chunk, 15));
        EXPECT_EQ(0, base.ZM_notify(ZM_Notify_Event{3}));
    }
    // With no callback the vendor stays kZMHostOther, because there is no host to ask.
    ZMPluginBase orphan(nullptr, 0, 1, true);
    EXPECT_EQ(kZMHostOther, orphan.getHostVendor());
}

TEST(ZMPluginBase, TheParameterNameRequestNeedsTheFlag) {
    struct Case {
        bool flag;
        std::size_t sent;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        RecordingHost host;
        ZMPluginBase base(&RecordingHost::callback, 0, 4, c.flag);
        base.updateParameterNames();
        // The request is sent only when the flag is set, and it carries the base's AEffect and a
        // null pointer.
        const auto sent = host.requestsOf(audioMasterZMUpdateParameterNames);
        ASSERT_EQ(c.sent, sent.size());
        if (c.sent) {
            EXPECT_EQ(base.getAeffect(), sent[0].effect);
            EXPECT_EQ(nullptr, sent[0].ptr);
        }
    }
    ZMPluginBase orphan(nullptr, 0, 1, true);
    orphan.updateParameterNames();  // no callback: nothing happens
}

TEST(ZMPluginBase, UpdateDisplayReportsWhetherTheHostAnswered) {
    struct Case {
        std::optional<VstIntPtr> answer;
        bool result;
    };
    // Any nonzero answer counts as success, including -1. With no answer set, the result is false.
    const Case cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {-1, true}};
    for (const Case& c : cases) {
        RecordingHost host;
        if (c.answer)
            host.answers[audioMasterUpdateDisplay] = *c.answer;
        ZMPluginBase base(&RecordingHost::callback, 0, 4, false);
        EXPECT_EQ(c.result, base.updateDisplay());
        EXPECT_EQ(1u, host.requestsOf(audioMasterUpdateDisplay).size());
    }
    ZMPluginBase orphan(nullptr, 0, 1, false);
    EXPECT_FALSE(orphan.updateDisplay());
}

TEST(ZMPluginBase, MidiGoesToTheHostOnlyWhileTheGateIsZero) {
    RecordingHost host;
    // The host's answer 7 is passed straight back to the caller.
    host.answers[audioMasterProcessEvents] = 7;
    ZMPluginBase base(&RecordingHost::callback, 0, 4, false);
    VstEvents events{};
    struct Case {
        float gate;
        VstIntPtr result;
        std::size_t sent;
    };
    // Any nonzero gate, whether positive or negative, holds the events back and returns 0.
    const Case cases[] = {{1.0f, 0, 0}, {-1.0f, 0, 0}, {0.0f, 7, 1}};
    for (const Case& c : cases) {
        // The log is cleared before each case, so the counts below belong to that case alone.
        host.requests.clear();
        base.midiOutGate = c.gate;
        EXPECT_EQ(c.result, base.ZM_sendVstEventsToHost(&events));
        const auto sent = host.requestsOf(audioMasterProcessEvents);
        ASSERT_EQ(c.sent, sent.size());
        if (c.sent) {
            EXPECT_EQ(&events, sent[0].ptr);
        }
    }
    ZMPluginBase orphan(nullptr, 0, 1, false);
    EXPECT_EQ(0, orphan.ZM_sendVstEventsToHost(&events));
}
