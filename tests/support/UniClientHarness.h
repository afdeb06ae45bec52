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

} // namespace testsupport
