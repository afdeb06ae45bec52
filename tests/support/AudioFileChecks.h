#pragma once
// The promise every audio-file header reader keeps, whatever the bytes: a
// reader with an open file never claims more than the file holds, so that
// callers may size their buffers by frameCount. For tests and fuzz targets.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

#include <cstdint>
#include <string>

namespace testsupport {

// Empty when the reader keeps the promise for a file of fileSize bytes after
// openFile answered result; otherwise what it broke.
inline std::string audioFileBoundsBroken(const ZMAudioFileBase& f, std::uint32_t result, std::uint64_t fileSize) {
    if (result != 0 && !f.file)
        return "a frame count was answered with no file open";
    if (result != 0 && result != f.frameCount)
        return "the answer is not frameCount";
    if (!f.file)
        return "";
    if (f.dataOffset < 0 || std::uint64_t(std::uint32_t(f.dataOffset)) + f.dataBytes > fileSize)
        return "dataOffset + dataBytes pass the end of the file";
    std::uint32_t frameBytes = ZMAudioFileBase::bytesPerFrame(f.sampleFormat);
    if (frameBytes == 0 && f.sampleFormat == 0)
        frameBytes = 8;  // a WAV block align of 8 or 16 with an unknown tag: frames counted by the align
    if (std::uint64_t{f.frameCount} * frameBytes > f.dataBytes)
        return "frameCount frames need more than dataBytes";
    return "";
}

}  // namespace testsupport
