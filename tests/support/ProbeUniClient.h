#pragma once
// The product's plug-in object with a few operations watched, for tests of
// the host wrapper: it counts processReplacing calls, records the MIDI lists
// it receives, the parameter changes and the sample rate it is given, can
// hand out and take a state chunk, asks its host for its version while being
// built, and can run a hook inside setSampleRate. Install it as the
// wrapper's plug-in with ScopedProbeFactory; every wrapper created while the
// factory is installed gets a probe (or nothing, with failAllocation).
//
//   testsupport::UniClientEnvironment env;
//   testsupport::ScopedProbeFactory probes;
//   auto* wrapper = ZODIRWrapperParameters::Create();  // probes.last() is its plug-in
#include "Platform/VST2/VstEvents.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class ProbeUniClient : public ZMUniClient {
public:
    explicit ProbeUniClient(audioMasterCallback callback)
        : ZMUniClient(callback, 0, false),
          versionDuringConstruction(callHost(audioMasterVersion)) {}

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override {
        ++processCalls;
        ZMUniClient::processReplacing(inputs, outputs, frames);
    }
    VstInt32 processEvents(VstEvents* events) override {
        std::vector<std::pair<VstInt32, std::uint32_t>> list;  // delta frames, status | d1 << 8 | d2 << 16
        for (VstInt32 i = 0; events && i < events->numEvents && i < kVstMaxEvents; ++i) {
            const auto* e = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
            list.emplace_back(e->deltaFrames,
                              static_cast<std::uint32_t>(static_cast<unsigned char>(e->midiData[0]))
                                  | static_cast<std::uint32_t>(static_cast<unsigned char>(e->midiData[1])) << 8
                                  | static_cast<std::uint32_t>(static_cast<unsigned char>(e->midiData[2])) << 16);
        }
        eventLists.push_back(std::move(list));
        return 1;
    }
    void setParameter(VstInt32 index, float value) override {
        parameterCalls.emplace_back(index, value);
        ZMUniClient::setParameter(index, value);
    }
    void getParameterName(VstInt32 index, char* text) override {
        ++nameCalls;
        ZMUniClient::getParameterName(index, text);
    }
    void setSampleRate(float rate) override {
        sampleRates.push_back(rate);
        ZMUniClient::setSampleRate(rate);
        if (onSetSampleRate)
            onSetSampleRate();
    }
    VstInt32 getChunk(void** data, bool isPreset) override {
        (void)isPreset;
        ++chunkRequests;
        if (chunkBytes.empty())
            return 0;
        chunkOut = chunkBytes;
        if (stampRequests && chunkOut.size() >= 4)
            chunkOut[3] = static_cast<std::uint8_t>(chunkRequests);
        *data = chunkOut.data();
        return static_cast<VstInt32>(chunkOut.size());
    }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
        (void)isPreset;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        chunkTaken.assign(bytes, bytes + byteSize);
        return acceptChunk ? 1 : 0;
    }

    // [any] Sends a request to the host as the plug-in would.
    VstIntPtr ask(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return callHost(opcode, index, value, ptr, opt);
    }

    VstIntPtr versionDuringConstruction;
    std::atomic<int> processCalls{0};
    std::vector<std::vector<std::pair<VstInt32, std::uint32_t>>> eventLists;
    std::vector<std::pair<VstInt32, float>> parameterCalls;
    int nameCalls = 0;
    std::vector<float> sampleRates;
    std::function<void()> onSetSampleRate;
    std::vector<std::uint8_t> chunkBytes;  // the state getChunk hands out (empty: none)
    bool stampRequests = false;            // byte 3 of the state counts the requests
    int chunkRequests = 0;
    std::vector<std::uint8_t> chunkTaken;  // the bytes setChunk was given
    bool acceptChunk = true;

private:
    std::vector<std::uint8_t> chunkOut;
};

// While alive, wrappers build their plug-in object as a ProbeUniClient (or,
// with failAllocation, get none).
class ScopedProbeFactory {
public:
    ScopedProbeFactory() {
        current() = this;
        ZODIRWrapperParameters::setPluginFactory(&make);
    }
    ~ScopedProbeFactory() {
        ZODIRWrapperParameters::setPluginFactory(nullptr);
        current() = nullptr;
    }
    ScopedProbeFactory(const ScopedProbeFactory&) = delete;
    ScopedProbeFactory& operator=(const ScopedProbeFactory&) = delete;

    bool failAllocation = false;
    std::vector<ProbeUniClient*> made;
    ProbeUniClient* last() const { return made.empty() ? nullptr : made.back(); }

private:
    static ScopedProbeFactory*& current() {
        static ScopedProbeFactory* factory = nullptr;
        return factory;
    }
    static ZMUniClient* make(audioMasterCallback callback) {
        ScopedProbeFactory* self = current();
        if (!self || self->failAllocation)
            return nullptr;
        auto* probe = new ProbeUniClient(callback);
        if (probe)
            self->made.push_back(probe);
        return probe;
    }
};

}  // namespace testsupport
