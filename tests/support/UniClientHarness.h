#pragma once
// Everything a test needs to build the plug-in object as a host wrapper does:
// preferences in temporary folders, the application values of the product,
// a recording message sink, a controllable main run loop (the editor's
// timer runs on it) and a recording host. Declare the environment before
// the client so that the client goes first.
//
//   testsupport::UniClientEnvironment env;
//   env.host.vendorString = "Orvane Audio";      // before construction
//   auto client = testsupport::makeUniClient();  // ZMUniClient(RecordingHost::callback, 0, false)
//   env.loop.runFor(100000);                     // 100 ms of the editor's timer
#include "Platform/VST2/VstEvents.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/ControllableClock.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <memory>

namespace testsupport {

struct UniClientEnvironment {
    ScopedUserFolders folders;
    ScopedZMLIBValues app{"Stepcairn", 15};
    RecordingMessageSink messages;
    TestRunLoop loop;
    RecordingHost host;
};

// Deletes through the class's own (aligned) operator delete.
using UniClientPtr = std::unique_ptr<ZMUniClient>;

inline UniClientPtr makeUniClient(bool parameterNames = false,
                                  audioMasterCallback callback = &RecordingHost::callback) {
    return UniClientPtr(new ZMUniClient(callback, 0, parameterNames));
}

// One short MIDI message as the host hands it over, at offset frames into
// the block.
inline VstMidiEvent midiEvent(int offset, int status, int d1, int d2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = offset;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

}  // namespace testsupport
