#pragma once
// The entry point through which the sample loaders open audio files: a
// holder of one file object whose kind the last character of the path picks
// ('v' or 'V': ZMAudioFileWAV; 'f' or 'F': ZMAudioFileAIFF, so a ".caf" file
// is refused by the AIFF reader; any other: ZMAudioFileDecoder).
//
// The holder owns the object: the next openFile and the holder's destruction
// delete it, which closes its file. A failed open keeps the failed object
// until then. Callers reach the object through audioFile (its sampleRate,
// sampleFormat or isMono, getData, closeFile).
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

#include <cstdint>
#include <memory>
#include <string>

class ZMAudioFiles {
public:
    // [main] Holds nothing.
    ZMAudioFiles();
    // [main] Deletes the object held.
    ~ZMAudioFiles();
    ZMAudioFiles(const ZMAudioFiles&) = delete;
    ZMAudioFiles& operator=(const ZMAudioFiles&) = delete;

    // [main] A null or empty path answers 0 and changes nothing. Otherwise
    // the object held is deleted, a new one of the path's kind is held (also
    // when its open then fails) and the result is its openFile(path, title,
    // sampleRate): the frame count, 0 for failure. title may be null.
    std::uint32_t openFile(const char* path, std::string* title, float sampleRate);
    // [main] As above with a title to fill.
    std::uint32_t openFile(const char* path, std::string& title, float sampleRate);

    std::unique_ptr<ZMAudioFileBase> audioFile;  // the current file object; null at first
};
