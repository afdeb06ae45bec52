#pragma once
// Compressed and other audio files decoded by the system's media libraries
// (FFmpeg's libavformat, libavcodec and libswresample) into two float
// channels at a rate the caller asks for.
//
// One object serves one file: open finds the file's first audio stream,
// its title and the frames it holds at the requested rate; getData then
// decodes the whole stream once into the caller's buffers.
//
// Only an existing regular local file opens: the path is never taken as a
// URL or as a protocol of the libraries ("http:", "concat:", ...), so that a
// path read from a preset cannot reach the network or other files.
//
// Nothing is printed except one line on standard error when the decoder of
// an opened file cannot be started; the libraries' own log is silenced. No
// header of the libraries is visible here.
#include <cstdint>
#include <memory>
#include <string>

class OSMediaDecoder {
public:
    // [any] Nothing open.
    OSMediaDecoder();
    // [main] Closes the file when it is still open.
    ~OSMediaDecoder();
    OSMediaDecoder(const OSMediaDecoder&) = delete;
    OSMediaDecoder& operator=(const OSMediaDecoder&) = delete;

    // [main] Opens path (a zero-terminated local file path) for decoding at
    // rate frames per second (truncated toward zero; below 1 or not finite
    // fails). When title is not null it receives the file's "title" tag (the
    // container's, else the audio stream's) when the file has one; when it
    // is empty after that, the file name without folder and extension (a
    // non-empty title without a tag is kept). Result: the frames getData
    // delivers at the rate. A lossless stream whose container states its
    // length is counted from that length (a file cut short then ends in
    // silence); any other stream (lossy codecs, whose stated lengths include
    // the encoder's delay and padding, and lengths estimated from the bit
    // rate) is counted by decoding it once, so that the count is exactly the
    // audio it holds. 0 for failure (no regular file, no audio stream the
    // libraries decode, a duration of 0, more than 2^31 - 1 frames). The
    // title may be set when open then fails.
    std::uint32_t open(const char* path, std::string* title, float rate);

    // [main] Decodes the whole audio stream in time order into channels[0]
    // (left) and channels[1] (right), each at least the count of open
    // floats (the two may be the same buffer only when equal channels are
    // fine): the codec's priming and padding dropped, a mono stream on both
    // channels at unity, more channels mixed down to two. At most the count
    // is stored; every frame after the last one delivered, up to the count,
    // becomes 0. A packet that does not decode is skipped, and so is a
    // decoded frame at a rate outside 1 kHz to 1.536 MHz. False, with one
    // line on standard error, when the decoder cannot be started; false when
    // nothing is open, a pointer is null or the data was already taken (one
    // call per open).
    bool getData(float** channels);

    // [any] The count of the last open (0 when it failed).
    std::uint32_t frameCount() const { return count_; }

private:
    struct Input;
    std::unique_ptr<Input> input_;
    std::string path_;
    int rate_ = 0;
    std::uint32_t count_ = 0;
};
