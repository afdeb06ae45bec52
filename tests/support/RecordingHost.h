#pragma once
// A host for plug-in tests: while alive it is the host behind
// RecordingHost::callback, the audio-master callback a test hands to a
// plug-in's constructor. It records every request and answers from its
// settings: the vendor and product strings (written into the plug-in's
// buffer, answer 1) when set, otherwise the answer stored for the opcode,
// else 0.
//
//   testsupport::RecordingHost host;
//   host.vendorString = "Orvane Audio";
//   ZMUniClient* client = new ZMUniClient(testsupport::RecordingHost::callback, 0, false);
#include "Platform/VST2/AEffect.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct HostRequest {
    AEffect* effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
    VstInt32 numPrograms;  // the record's program count at the time of the request
    VstInt32 numParams;    // the record's parameter count at the time of the request
};

class RecordingHost {
public:
    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // The callback of the host alive now; answers 0 when there is none.
    // Requests of the audio thread and the main thread are recorded one at
    // a time.
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // Requests with this opcode, in order.
    std::vector<HostRequest> requestsOf(VstInt32 opcode) const;
    bool saw(VstInt32 opcode) const { return !requestsOf(opcode).empty(); }

    std::optional<std::string> vendorString;   // answer to audioMasterGetVendorString
    std::optional<std::string> productString;  // answer to audioMasterGetProductString
    std::map<VstInt32, VstIntPtr> answers;     // answer per opcode (default 0)
    std::vector<HostRequest> requests;

private:
    VstIntPtr answer(const HostRequest& request);
    RecordingHost* previous_;
    std::mutex callbackMutex_;
};

}  // namespace testsupport
