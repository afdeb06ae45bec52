#pragma once
// One sample in memory as 16-bit integers: one or two channel buffers, the
// file it came from, its display name, a loop and its sample rate. It loads
// from WAV and AIFF files (ZMAudiofile) or from 16-bit buffers, travels in
// chunks by path or with its samples, saves itself as a WAV file and offers
// the edits of a multi-sample editor (peak, normalise, scale, cut, loop
// points on rising zero crossings, loop crossfade).
//
// Buffers hold frames 0 to length - 1 and then guard samples that repeat
// where playback continues after the end:
//   loaded from a file     length + 1 elements, [length] = [0]
//   loaded from memory     length + 5 elements, [length] = [0], rest 0
//   read from a chunk      length + 5 elements, [length ... length + 3] = the
//                          four samples from loopStart (loopOn) or from 0,
//                          0 where those lie outside the frames
//
// Chunk block (32-bit words): tag 0xE6D0324A, version 1, length (0 ends the
// block after the loop switch), store flag, loop start, loop end, loop
// switch; with samples: sample rate (version above 0), channel count, then
// ceil(length / 2) words per channel (two samples a word, the earlier in the
// low half; an odd length carries the first guard sample in the high half of
// the last word) and the name; without samples: the path. A legacy block
// starts with the length (no tag, version 0, no sample rate).
//
// A block is checked whole before anything changes: a negative length, a
// channel count outside 1 to 2, sample words past the end of the chunk or a
// cut block answer kReadDamaged and leave the sample as it was. Loop points
// read are held to 0 to length.
//
// Threads: the buffers are replaced on the main thread while a player on the
// audio thread may read them. The player calls beginPlayback() (raises inUse,
// then reads busy; false means "do not read now"), reads, and calls
// endPlayback(). A writer raises busy, then waits in 1 ms steps until inUse is
// clear, replaces pointers and length, clears busy and frees the old buffers
// afterwards. All flags are sequentially consistent.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"

#include <atomic>
#include <cstdint>
#include <string>

class ZMSampleData : public ZMChunkableClass {
public:
    static constexpr std::int32_t kTag = static_cast<std::int32_t>(0xE6D0324Au);
    static constexpr std::int32_t kVersion = 1;
    static constexpr int kReadMissingFile = 0;
    static constexpr int kReadOk = 1;
    static constexpr int kReadDamaged = 3;
    static constexpr int kChunkGuards = 4;    // guard samples set by a chunk read
    static constexpr int kExtraElements = 5;  // elements beyond length (chunk and memory)
    static constexpr float kNormalizePeak = 32439.33f;

    using ChangeCallback = void (*)(ZMSampleData* sample, void* user);
    using ProgressCallback = void (*)(float progress, void* user);

    // [main] Empty, path and name "empty", 44100 Hz, not ready.
    ZMSampleData();
    // [main] Releases the sample as clear() does (waits for the player).
    ~ZMSampleData() override;
    ZMSampleData(const ZMSampleData&) = delete;
    ZMSampleData& operator=(const ZMSampleData&) = delete;

    // [main] Reads one block (buffers replaced under the handshake). kReadOk; kReadMissingFile when the
    // block names a file that fails to load (the sample is then empty and
    // path names the file); kReadDamaged for a refused block (nothing
    // changed). With skip the words are consumed and only ready is set.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] Writes one block (by path, or with the samples when
    // storeSamplesInChunk; an empty block when writeAsEmpty).
    void write(ZMChunk& chunk) override;

    // [main] Loads a WAV or AIFF file (16 or 24 bits, mono or
    // stereo), each sample as trunc(x x 32767). False when the file cannot be
    // opened or read or its buffers cannot be had; nothing changes then.
    virtual bool load(const char* filePath, ProgressCallback progress = nullptr, void* user = nullptr);
    // [main] Writes the first channel as both channels of a 16-bit WAV file
    // named after the name's last path component in folder, through a
    // temporary file (a failed save keeps an old file). True when written.
    virtual bool save(const char* folder);
    // [main] Waits for the player and releases the sample: no buffers, length 0, path and
    // name "empty"; loop points, sample rate and ready stay.
    virtual void clear();
    // [main] Copies frames samples of each given channel (right may
    // be null) into new buffers. False (nothing changed) for a null left, a
    // negative count or buffers that cannot be had. Loop points are held to
    // 0 to frames.
    virtual bool load(const short* newLeft, const short* newRight, int frames, float rate);

    // [audio] The player's half of the handshake: raises inUse, then reads
    // busy; when a writer is busy, lowers inUse again and answers false.
    bool beginPlayback();
    // [audio] Lowers inUse.
    void endPlayback() { inUse.store(0); }

    // [main] The largest absolute sample of the first length frames of both
    // channels; 0 for an empty sample.
    float getMax() const;
    // [main] Scales the first length samples so that the peak becomes 0.99 of
    // full scale times factor (guard samples untouched); silence stays.
    void normalize(float factor);
    // [main] Scales samples 0 to length (the first guard included).
    void mult(float factor);
    // [main] Loop points snapped to rising zero crossings of the first channel
    // (-1: the current point). nextZero and setLoop land on the positive
    // sample after a crossing, prevZero on the negative one before it.
    void setLoop(int start, int end);
    void nextZero(bool moveStart, int position);
    void prevZero(bool moveStart, int position);
    void findFirstZeroCross();
    // [main] Remove frames at the start or the end; frames is held to 0 to
    // length.
    void cutStart(int frames);
    void cutEnd(int frames);
    // [main] Crossfades the size frames before the loop end towards those
    // before the loop start; a loop that does not allow it shows a message.
    // The second argument has no effect.
    void xfade(int size, int second = 0);
    // [main] Does nothing.
    void autoAdjust(int& /*a*/, int& /*b*/) {}

    // [any] name reduced to a file name: its last path component ("/" and "\"
    // separate, cut at a zero byte); "Sample" for an empty name, "." or "..".
    static std::string fileNameOf(const std::string& name);

    std::string path = "empty";
    std::string name = "empty";
    ChangeCallback changeCallback = nullptr;
    void* changeUserData = nullptr;
    short* left = nullptr;
    short* right = nullptr;
    std::atomic<float> playPosition{-1.0f};
    std::int32_t loopStart = 0;
    std::int32_t loopEnd = 0;
    std::int32_t length = 0;
    std::int32_t firstZeroCrossing = 0;
    float lengthAsFloat = 0.0f;
    float sampleRate = 44100.0f;
    std::atomic<std::uint8_t> busy{0};
    std::atomic<std::uint8_t> inUse{0};
    std::uint8_t storeSamplesInChunk = 0;
    std::uint8_t writeAsEmpty = 0;
    std::uint8_t loopOn = 0;
    std::atomic<std::uint8_t> ready{0};

    // One step of the writer's wait (sleeps 1 ms); tests may replace it.
    using WaitStep = void (*)();
    static WaitStep waitStep;

private:
    // Raises busy and waits for the player.
    void lockBuffers();
    // Installs new buffers (old ones freed after busy is cleared).
    void replaceBuffers(short* newLeft, short* newRight, std::int32_t frames);
    // The first rising zero crossing k with from < k < length; -1 when none.
    int nextRising(int from) const;
    void holdLoopToLength();
};
