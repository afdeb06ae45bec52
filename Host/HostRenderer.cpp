/*
 * Runs audio through an AAXHostInstance block by block, driving its transport and its MIDI input.
 * The constructor sizes the buffers for a block of kMaxChannels channels and turns each event's
 * quarter-note position into an absolute frame. render reads interleaved frames, splits them into
 * channels and calls renderBlock, which sets the transport, queues the block's events and
 * processes. The output is then interleaved again and written. nextEvent_ only moves forward, and
 * render never resets it.
 */
#include "Host/HostRenderer.h"

#include <algorithm>
#include <cmath>

HostRenderer::HostRenderer(AAXHostInstance& instance, const HostRenderSettings& settings)
    : instance_(instance),
      settings_(settings) {
    // The clamp keeps the buffer sizes valid even for a bad block size, which render then refuses
    // before any audio is read.
    std::size_t block = static_cast<std::size_t>(std::clamp(settings_.blockSize, 1, kMaxBlock));
    std::size_t channels = static_cast<std::size_t>(AAXHostInstance::kMaxChannels);
    interleavedIn_.assign(block * channels, 0.0f);
    interleavedOut_.assign(block * channels, 0.0f);
    planarIn_.assign(channels, std::vector<float>(block, 0.0f));
    planarOut_.assign(channels, std::vector<float>(block, 0.0f));

    // Events are placed only when the tempo and the sample rate are positive; otherwise none are
    // sent.
    if (settings_.tempo > 0.0 && instance_.sampleRate() > 0.0) {
        const double samplesPerQuarter = instance_.sampleRate() * 60.0 / settings_.tempo;
        for (const HostMidiEvent& e : settings_.events) {
            // Example: 48000 Hz at 120 BPM gives 24000 samples per quarter, so an event at quarter
            // 4 with --start 2 lands on frame 48000. Positions before the start give negative
            // frames and are dropped, and the upper bound keeps the cast within the range of
            // int64.
            const double frame = std::round((e.quarter - settings_.startQuarter) * samplesPerQuarter);
            if (frame >= 0.0 && frame < 9.0e18)
                events_.push_back({static_cast<std::int64_t>(frame), e});
        }
        // A stable sort keeps events that land on the same frame in their given order.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const PlacedEvent& a, const PlacedEvent& b) { return a.frame < b.frame; });
    }
}

void HostRenderer::renderBlock(const float* const* input, int inputChannels, float* const* output, std::int32_t frames,
                               std::int64_t framesDone) {
    AAXHostTransport& transport = instance_.transport();
    double samplesPerQuarter = instance_.sampleRate() * 60.0 / settings_.tempo;
    transport.setTempo(settings_.tempo);
    transport.setMeter(4, 4);
    transport.setLoop(false, 0, 0);
    transport.setPlaying(true);
    // The transport position at the block's first frame. Example: 48000 frames done at 24000
    // samples per quarter with start 0 gives quarter 2.
    transport.setQuarterPosition(settings_.startQuarter + static_cast<double>(framesDone) / samplesPerQuarter);

    AAXHostMidiNode& midi = instance_.midi();
    // Sends every event before the block's end, at an offset from the block's first frame.
    // Example: an event at frame 96000 in the block starting at 95744 gets offset 256.
    while (nextEvent_ < events_.size() && events_[nextEvent_].frame < framesDone + frames) {
        const PlacedEvent& placed = events_[nextEvent_++];
        if (placed.frame < framesDone)
            continue;
        midi.add(static_cast<std::uint32_t>(placed.frame - framesDone), placed.event.status, placed.event.data1,
                 placed.event.data2);
    }

    const float* in[AAXHostInstance::kMaxChannels];
    for (int c = 0; c < instance_.channels(); ++c)
        in[c] = input[inputChannels == 1 ? 0 : c];
    instance_.process(in, output, frames);
}

bool HostRenderer::render(HostAudioFileReader& input, HostAudioFileWriter& output, const HostRenderProgress& progress,
                          std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (settings_.blockSize < 1 || settings_.blockSize > kMaxBlock)
        return fail("the block size must be 1 to " + std::to_string(kMaxBlock));
    if (!(settings_.tempo > 0.0) || instance_.sampleRate() <= 0.0)
        return fail("the tempo and the sample rate must be above 0");
    if (settings_.tailFrames < 0)
        return fail("the tail must not be negative");
    const int inChannels = input.format().channels;
    const int outChannels = instance_.channels();
    // A mono input may feed an instance of any width; otherwise the channel counts must match, so
    // a stereo file is refused by a mono instance.
    if (inChannels != 1 && inChannels != outChannels)
        return fail("a " + std::to_string(inChannels) + "-channel input cannot feed a " + std::to_string(outChannels)
                    + "-channel instance");

    report_ = HostRenderReport{};
    report_.framesDeclared = input.declaredFrames();
    std::int64_t inputFrames = input.format().frames;
    std::int64_t total = inputFrames + settings_.tailFrames;
    const std::int32_t block = settings_.blockSize;
    float* inPtrs[AAXHostInstance::kMaxChannels];
    float* outPtrs[AAXHostInstance::kMaxChannels];
    for (int c = 0; c < AAXHostInstance::kMaxChannels; ++c) {
        inPtrs[c] = planarIn_[c].data();
        outPtrs[c] = planarOut_[c].data();
    }

    std::int64_t done = 0;
    bool inputEnded = false;
    while (done < total) {
        // The stop flag is polled once per block, so a stop takes effect at a block boundary.
        if (settings_.stop && *settings_.stop != 0) {
            report_.stopped = true;
            return fail("stopped");
        }
        std::int32_t frames = static_cast<std::int32_t>(std::min<std::int64_t>(block, total - done));
        std::int64_t got = 0;
        if (!inputEnded) {
            // During the tail wanted is zero or less, and nothing is read.
            const std::int32_t wanted = static_cast<std::int32_t>(std::min<std::int64_t>(frames, inputFrames - done));
            got = wanted > 0 ? input.read(interleavedIn_.data(), wanted, &report_.readError) : 0;
            if (got < 0)
                got = 0;
            else
                report_.readError.clear();
            // Example: 10000 declared frames, block 512, and a read at done = 8192 that returns
            // 100. inputFrames becomes 8292, the tail follows directly, and this block shrinks to
            // at most 100 + tail frames.
            if (got < wanted || done + got >= inputFrames) {
                inputEnded = true;
                if (done + got < inputFrames) {
                    // The input stops early: what was read, then the tail.
                    inputFrames = done + got;
                    total = inputFrames + settings_.tailFrames;
                    frames = static_cast<std::int32_t>(std::min<std::int64_t>(block, total - done));
                    if (frames <= 0)
                        break;
                }
            }
        }
        report_.framesRead = done + got < inputFrames ? done + got : inputFrames;
        // Frames past got are zeroed, which makes the tail and any short read silent.
        for (std::int32_t i = 0; i < frames; ++i)
            for (int c = 0; c < inChannels; ++c)
                planarIn_[c][i] = i < got ? interleavedIn_[static_cast<std::size_t>(i) * inChannels + c] : 0.0f;

        renderBlock(inPtrs, inChannels, outPtrs, frames, done);
        for (std::int32_t i = 0; i < frames; ++i)
            for (int c = 0; c < outChannels; ++c)
                interleavedOut_[static_cast<std::size_t>(i) * outChannels + c] = planarOut_[c][i];
        // A failed write ends the render with the writer's reason; the report keeps the frames
        // read so far.
        if (!output.write(interleavedOut_.data(), frames, error))
            return false;
        done += frames;
        instance_.idle();
        if (progress)
            progress(done, total);
    }
    report_.framesRead = inputFrames;
    return true;
}
