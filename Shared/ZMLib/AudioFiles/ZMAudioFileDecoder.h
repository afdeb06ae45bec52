#pragma once
// The file kind for everything that is neither WAV nor AIFF by the opener's
// rule (ZMAudioFiles): compressed formats, AIFF-C files named ".aifc" and
// whatever else the system's media decoder (OSMediaDecoder) reads. It parses
// nothing itself: the decoder delivers the first audio stream as two float
// channels at the rate the caller asked for, so the members always describe
// stereo float at that rate (sampleFormat 12, bitsPerSample 32) and never the
// file's own layout. The base's file is never opened, so closeFile does
// nothing; the decoder cannot write files.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

#include <memory>

class OSMediaDecoder;

class ZMAudioFileDecoder : public ZMAudioFileBase {
public:
    // [any] sampleRate 44100, channels 2, sampleFormat 12, bitsPerSample 32.
    ZMAudioFileDecoder();
    // [main] Releases the decoder.
    ~ZMAudioFileDecoder() override;

    // [main] sampleRate becomes the requested rate truncated toward zero (0
    // when it is negative, not finite or past 2^32 - 1); a new decoder opens
    // path at that rate (OSMediaDecoder::open, title included). Its frame
    // count, stored in frameCount, is the result; 0 for failure.
    std::uint32_t openFile(const char* path, std::string* title, float sampleRate) override;
    // [main] The decoder cannot write: 0.
    int writeFile(const char* path, std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) override;
    // [main] The decoder cannot write: 0.
    int writeHeader(std::uint32_t frames, std::uint32_t sampleRate, std::uint32_t reserved) override;
    // [main] The whole stream, frameCount frames per channel, frames after
    // the last decoded one 0 (OSMediaDecoder::getData). One call per open;
    // false without a successful open.
    bool getData(float** channels) override;

    std::unique_ptr<OSMediaDecoder> platformDecoder;  // null until openFile
};
