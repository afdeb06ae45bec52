/*
 * Chooses a reader object from the last character of a path and forwards the open call to it. The
 * held object is reset before the new one is made, so the previous file is released first. The
 * result is whatever the new object's openFile returns.
 */
#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"

#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileDecoder.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"

#include <cstring>

ZMAudioFiles::ZMAudioFiles() = default;

ZMAudioFiles::~ZMAudioFiles() = default;

std::uint32_t ZMAudioFiles::openFile(const char* path, std::string* title, float sampleRate) {
    if (!path || !*path)
        return 0;
    audioFile.reset();
    // The path is not empty here, so strlen - 1 is a valid index: "a.wav" selects WAV, and "a.mp3"
    // selects the decoder.
    switch (path[std::strlen(path) - 1]) {
    case 'f':
    case 'F':
        audioFile = std::make_unique<ZMAudioFileAIFF>();
        break;
    case 'v':
    case 'V':
        audioFile = std::make_unique<ZMAudioFileWAV>();
        break;
    default:
        audioFile = std::make_unique<ZMAudioFileDecoder>();
        break;
    }
    return audioFile->openFile(path, title, sampleRate);
}

std::uint32_t ZMAudioFiles::openFile(const char* path, std::string& title, float sampleRate) {
    return openFile(path, &title, sampleRate);
}
