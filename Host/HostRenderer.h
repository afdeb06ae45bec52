#pragma once
// [main] Renders an audio file through one initialised instance, block by
// block, with the transport playing: the tempo as set, 4/4, not looping, the
// position of each block's first sample in ticks from the start position on.
// The output has the instance's channels; a mono input feeds every input of a
// stereo instance. After the input ends, the tail is rendered from silence.
// Between blocks the instance's main-thread turn (idle) runs.
#include "Host/AAXHostInstance.h"
#include "Host/HostAudioFile.h"
#include "Host/HostMidiFile.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HostRenderSettings {
    std::int32_t blockSize = 512;  // 1 to kMaxBlock
    double tempo = 120.0;          // beats per minute, above 0
    double startQuarter = 0.0;     // negative: pre-roll
    std::int64_t tailFrames = 0;
    // MIDI sent while rendering: each event goes to the plug-in as a packet
    // at its sample offset in the block where its position falls (the
    // nearest frame); events before the start or after the end are not
    // sent, events at the same position keep their order.
    std::vector<HostMidiEvent> events;
    // When given, rendering stops before the next block once it holds a
    // non-zero value (a signal handler sets it).
    const volatile std::sig_atomic_t* stop = nullptr;
};

// What render() met on its way, besides failures.
struct HostRenderReport {
    std::int64_t framesRead = 0;      // input frames read
    std::int64_t framesDeclared = 0;  // input frames the file declares
    std::string readError;            // why the input ended early, when it did
    bool stopped = false;             // settings.stop was raised
};

// Called after every block with the frames done and the total.
using HostRenderProgress = std::function<void(std::int64_t done, std::int64_t total)>;

class HostRenderer {
public:
    static constexpr std::int32_t kMaxBlock = 65536;

    // [main] Binds the renderer to an instance; the work buffers are sized and
    // the events placed here for the block size and the instance's sample rate,
    // so the block loop allocates nothing.
    HostRenderer(AAXHostInstance& instance, const HostRenderSettings& settings);

    // [main] Reads the input as far as it reads (a file cut short, or one whose
    // data stops being readable, ends there: the output is the frames read plus
    // the tail) and writes every rendered frame; false with a one-line reason
    // (bad settings, more input channels than the instance has, a write
    // failure, a stop). The writer is left open for the caller to commit or
    // discard.
    bool render(HostAudioFileReader& input, HostAudioFileWriter& output, const HostRenderProgress& progress,
                std::string* error);
    const HostRenderReport& report() const { return report_; }

    // [main] Renders one block from planar input channels (inputChannels of
    // them, 1 or the instance's count) into the output channels, at the
    // position of framesDone frames after the start, with the events that fall
    // into it (blocks follow each other). Allocates nothing.
    void renderBlock(const float* const* input, int inputChannels, float* const* output, std::int32_t frames,
                     std::int64_t framesDone);

private:
    AAXHostInstance& instance_;
    HostRenderSettings settings_;
    std::vector<float> interleavedIn_;
    std::vector<float> interleavedOut_;
    std::vector<std::vector<float>> planarIn_;
    std::vector<std::vector<float>> planarOut_;
    struct PlacedEvent {
        std::int64_t frame;
        HostMidiEvent event;
    };
    std::vector<PlacedEvent> events_;  // in time order
    std::size_t nextEvent_ = 0;
    HostRenderReport report_;
};
