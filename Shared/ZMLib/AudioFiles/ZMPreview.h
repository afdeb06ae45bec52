#pragma once
// Auditions an audio file: play loads a WAV or AIFF file whole into two float
// arrays through its own ZMAudiofile, and process renders it into the
// owner's stereo buffers, either plainly (one file frame per output sample,
// overwriting the buffers) or, with the "synced preview" preference on, as
// overlapping crossfaded grains whose starts advance step grain lengths per
// grain, so that the played length fits whole units of 88,200 samples
// (added to the buffers).
//
// Long files can be streamed instead (playStreaming): two ring arrays of
// 32,768 frames that stream refills from the open file while playback runs.
// Grains read the ring with their indices wrapped into it and end at the
// file's last frame.
//
// No lock: play, playStreaming and stop replace or free the arrays that
// process reads, so the owner never lets them overlap a running process.
// process allocates nothing; at the end of the file it frees the arrays.
#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"

// The preferences key of the synced flag (an integer, 1 on, 0 off), kept
// under the product's identifier (ZMLIB::applicationName).
constexpr const char* kZMPreviewSyncedKey = "synced preview";

class ZMPreview {
public:
    static constexpr int kRingFrames = 32768;
    static constexpr float kUnitFactor = 1.1337868e-5f;  // 1 / 88200

    // [main] Reads the synced flag from the preferences (off when missing).
    ZMPreview();
    // [main] Frees the arrays, stores the synced flag in the preferences and
    // closes the audio file.
    virtual ~ZMPreview();
    ZMPreview(const ZMPreview&) = delete;
    ZMPreview& operator=(const ZMPreview&) = delete;

    // [main] Loads path whole and arms playback from its start (in synced
    // mode with the step fitted to the file's length). 1, or 0 for a file the
    // audio file refuses (arrays unchanged), an empty file, a failed read or
    // a failed allocation (the previous preview is then gone).
    int play(char* path);
    // [main] As play for a file of at most kRingFrames frames; a longer one
    // fills two ring arrays of kRingFrames frames with its start and plays
    // while stream refills them. 1 when playback is armed.
    int playStreaming(char* path);
    // [main] Frees the arrays; frame count 0, playing and streaming off.
    void stop();
    // [main] speed = x, step = 2 x + 0.0002.
    void setspeed(float x);
    // [main] Fits speed and step to the frame count: the smallest number of
    // 88,200-sample units from the rounded played length on for which the
    // speed stays within 1.
    void calcspeed();
    // [audio] Renders count samples. Plain mode overwrites the buffers and
    // writes 0 after the end of the file; synced mode adds grains. Does
    // nothing without loaded frames; at the end of the file it stops and frees
    // the arrays.
    void process(float* left, float* right, int count);
    // [audio] The grain renderer process uses in synced mode.
    void processgrain(float* left, float* right, int count);
    // [main] Streaming mode: refills the ring behind the playback position
    // once at least 4096 frames are free. Called by the owner between blocks.
    void stream();

    ZMAudiofile audiofile{44100};
    bool playing = false;
    bool synced = false;
    float* leftArray = nullptr;
    float* rightArray = nullptr;
    int numFrames = 0;
    float speed = 0.75f;
    float step = 1.0f;
    double position = 0.0;  // plain: next frame; grains: start of the grain
    float grainPhase = 0.0f;
    float phaseInc = 1.0f;
    float countdown = 0.0f;
    float grainLength = 2662.0f;
    float direction = 1.0f;
    float fadeLength = 2000.0f;
    float gain = 1.0f;
    bool streaming = false;
    int writePosition = 0;
    int framesToCome = 0;
    int ringLength = kRingFrames;

private:
    void freeArrays();
    int load(char* path, bool allowStreaming);
    void fitSpeed(float scaledFrames, float frames);

    int ringFrames_ = 0;  // frames of each ring array while streaming
    int fileFrames_ = 0;  // frames of the streamed file
};
