/*
 * Adapts OSMediaDecoder to the ZMAudioFileBase interface: openFile makes a fresh decoder, getData
 * forwards to it, and both writing methods answer 0.
 */
#include "Shared/ZMLib/AudioFiles/ZMAudioFileDecoder.h"

#include "Platform/Media/OSMediaDecoder.h"

ZMAudioFileDecoder::ZMAudioFileDecoder() {
    sampleRate = 44100;
    channels = 2;
    sampleFormat = kZMStereo32BitFloat;
    bitsPerSample = 32;
}

ZMAudioFileDecoder::~ZMAudioFileDecoder() = default;

std::uint32_t ZMAudioFileDecoder::openFile(const char* path, std::string* title, float rate) {
    // NaN fails both tests and gives 0; 44100.7 gives 44100, while the decoder still receives the
    // unrounded rate.
    sampleRate = rate >= 0.0f && rate < 4294967296.0f ? static_cast<std::uint32_t>(rate) : 0;
    platformDecoder = std::make_unique<OSMediaDecoder>();
    frameCount = platformDecoder->open(path, title, rate);
    return frameCount;
}

int ZMAudioFileDecoder::writeFile(const char*, std::uint32_t, std::uint32_t, std::uint32_t) {
    return 0;
}

int ZMAudioFileDecoder::writeHeader(std::uint32_t, std::uint32_t, std::uint32_t) {
    return 0;
}

bool ZMAudioFileDecoder::getData(float** channels) {
    return platformDecoder && platformDecoder->getData(channels);
}
