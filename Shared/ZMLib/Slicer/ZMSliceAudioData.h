#pragma once
// One sample slot of the slice sampler: a loaded file shared by every layer
// that plays it. The channel buffers hold frames + 1 floats (16-byte
// aligned, the one after the last frame 0); the reference count is the
// number of layers using the slot. A slot without buffers is free; one with
// buffers and count 0 may be reused.
//
// Threads: filled, released and freed on the main thread under the sampler's
// hand-over; the audio thread reads the buffers of a slot a layer uses.
#include <cstdint>
#include <string>

class ZMSliceAudioData {
public:
    ZMSliceAudioData() = default;
    // [main] Frees the buffers.
    ~ZMSliceAudioData();
    ZMSliceAudioData(const ZMSliceAudioData&) = delete;
    ZMSliceAudioData& operator=(const ZMSliceAudioData&) = delete;

    // [main] Replaces the buffers by two zeroed ones of frames + 1 floats and
    // sets frames; false (slot freed) when they cannot be had.
    bool allocate(std::uint64_t frameCount);
    // [main] Frees the buffers, clears the path, frames and the count.
    void free();
    // [main] Count minus one (not below 0); at 0 the slot is freed.
    void release();
    // [any] The slot holds a sample.
    bool hasBuffers() const { return left != nullptr; }

    std::string path;  // "" when free
    float* left = nullptr;
    float* right = nullptr;
    float rateRatio = 1.0f;  // file sample rate / system sample rate
    std::uint64_t frames = 0;
    std::uint32_t count = 0;  // layers using the slot
};
