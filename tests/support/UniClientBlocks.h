#pragma once
// Drives the plug-in object's block loop in tests: a scripted host time
// record, stereo blocks with a known input and outputs primed with a marker,
// and a probe that logs what the loop does inside a block (pieces, events,
// slot loads) together with the state the engine would see at that moment.
//
//   testsupport::UniClientEnvironment env;
//   auto client = testsupport::makeUniClient();
//   VstTimeInfo time = testsupport::hostTime(120.0, 0.0, true);
//   env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
//   testsupport::BlockProbe probe(*client);
//   testsupport::BlockBuffers block(512);
//   block.process(*client);
#include "Platform/VST2/VstTimeInfo.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "tests/support/EffectSignals.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

// What a host answers to the time-information request.
inline VstTimeInfo hostTime(double tempo, double ppqPos, bool playing) {
    VstTimeInfo t{};
    t.sampleRate = 44100.0;
    t.tempo = tempo;
    t.ppqPos = ppqPos;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.flags = playing ? kVstTransportPlaying : 0;
    return t;
}

// One stereo block: seeded noise as input, outputs primed with the marker.
// In place, the outputs are the input buffers themselves.
struct BlockBuffers {
    static constexpr float kMarker = 99.0f;

    explicit BlockBuffers(int frames, bool inPlace = false, std::uint32_t seed = 7) : inPlace(inPlace), frames(frames) {
        StereoBuffer noise = makeNoise(static_cast<std::size_t>(frames), seed);
        dryL = inL = noise.left;
        dryR = inR = noise.right;
        outL.assign(static_cast<std::size_t>(frames), kMarker);
        outR.assign(static_cast<std::size_t>(frames), kMarker);
        inputs[0] = inL.data();
        inputs[1] = inR.data();
        outputs[0] = inPlace ? inL.data() : outL.data();
        outputs[1] = inPlace ? inR.data() : outR.data();
    }

    void process(ZMUniClient& client) { client.processReplacing(inputs, outputs, frames); }

    // The result channels.
    const std::vector<float>& left() const { return inPlace ? inL : outL; }
    const std::vector<float>& right() const { return inPlace ? inR : outR; }

    bool inPlace;
    int frames;
    std::vector<float> dryL, dryR;  // the input as it was made
    std::vector<float> inL, inR, outL, outR;
    float* inputs[2];
    float* outputs[2];
};

// Logs the block loop of one plug-in object while alive.
class BlockProbe : public ZMUniClientProbe {
public:
    struct Piece {
        int samples;
        double position;     // the system information's position
        float playing;       // its playing value
        int lastStep;        // the engine's step index
        bool flushing;       // flush-to-zero was on
        bool lanesBypassed;  // the Slice lane's mixer was bypassed
    };
    struct SlotLoad {
        int slot;
        int lastStep;
        double clockPosition;
        double position;
        float playing;
        bool restartAfterLoad;
        std::size_t piecesBefore;
    };

    explicit BlockProbe(ZMUniClient& client) : client(client) { client.setProbe(this); }
    ~BlockProbe() override { client.setProbe(nullptr); }
    BlockProbe(const BlockProbe&) = delete;
    BlockProbe& operator=(const BlockProbe&) = delete;

    void handshake() override {
        if (onHandshake)
            onHandshake();
    }
    void piece(const float*, const float*, int samples) override {
        pieces.push_back({samples, client.systemInfo.ppqPos, client.systemInfo.isPlaying, client.engine.lastStep,
                          ZMDenormalGuard::active(), client.engine.laneMixers[0].isBypassed()});
        if (onPiece)
            onPiece(pieces.size() - 1);
    }
    void event(const ZMEvent& e) override {
        events.push_back(e);
        piecesBeforeEvent.push_back(pieces.size());
    }
    void slotLoad(int slot) override {
        slotLoads.push_back({slot, client.engine.lastStep, client.clockPosition, client.systemInfo.ppqPos,
                             client.systemInfo.isPlaying, client.restartAfterLoad, pieces.size()});
    }

    std::vector<int> pieceSizes() const {
        std::vector<int> sizes;
        for (const Piece& p : pieces)
            sizes.push_back(p.samples);
        return sizes;
    }
    void clear() {
        pieces.clear();
        events.clear();
        piecesBeforeEvent.clear();
        slotLoads.clear();
    }

    ZMUniClient& client;
    std::vector<Piece> pieces;
    std::vector<ZMEvent> events;
    std::vector<std::size_t> piecesBeforeEvent;  // pieces processed before each event
    std::vector<SlotLoad> slotLoads;
    std::function<void()> onHandshake;         // called between the two handshake steps
    std::function<void(std::size_t)> onPiece;  // called with the piece's index
};

}  // namespace testsupport
