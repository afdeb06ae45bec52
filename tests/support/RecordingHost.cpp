/*
 * Each host pushes itself onto a file-wide chain of live hosts and pops back to the one it
 * replaced when destroyed, so the static callback reaches the newest host. The callback records
 * each request under that host's mutex, then answer replies with a string copy or a value from the
 * answers map.
 */
#include "tests/support/RecordingHost.h"

namespace testsupport {

namespace {

RecordingHost* s_current = nullptr;

}  // namespace

RecordingHost::RecordingHost() : previous_(s_current) {
    s_current = this;
}

RecordingHost::~RecordingHost() {
    s_current = previous_;
}

VstIntPtr RecordingHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    if (!s_current)
        return 0;
    // The counts are copied now because the plug-in may change them later. A null effect gives -1
    // for both.
    HostRequest request{
        effect, opcode, index, value, ptr, opt, effect ? effect->numPrograms : -1, effect ? effect->numParams : -1};
    std::lock_guard<std::mutex> lock(s_current->callbackMutex_);
    s_current->requests.push_back(request);
    return s_current->answer(request);
}

VstIntPtr RecordingHost::answer(const HostRequest& request) {
    const std::optional<std::string>* text = nullptr;
    if (request.opcode == audioMasterGetVendorString)
        text = &vendorString;
    if (request.opcode == audioMasterGetProductString)
        text = &productString;
    // A string answer needs a set string and a buffer. Otherwise the request falls through to the
    // answers map, where a missing opcode gives 0.
    if (text && *text && request.ptr) {
        vstStrncpy(static_cast<char*>(request.ptr), (*text)->c_str());
        return 1;
    }
    const auto it = answers.find(request.opcode);
    return it == answers.end() ? 0 : it->second;
}

std::vector<HostRequest> RecordingHost::requestsOf(VstInt32 opcode) const {
    std::vector<HostRequest> out;
    for (const HostRequest& r : requests)
        if (r.opcode == opcode)
            out.push_back(r);
    return out;
}

}  // namespace testsupport
