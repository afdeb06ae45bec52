/*
 * Writes and reads envelope files through a chunk. writeFlexEnvelopeChunk runs the same
 * header-and-record writer twice, first as a counting pass and then, once beginWritePass succeeds,
 * as the real write. readFlexEnvelopeChunk checks the header before the envelope parses its
 * record. The file functions wrap these steps: saving goes through the atomic writer, and loading
 * first checks the file size.
 */
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelopeFile.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <sys/stat.h>

#include <cstring>

namespace {

void showRefused() {
    ZMMSGBOX("\t This is no valid %s format!", ZMLIB::getApplicationName());
}

void writeFileForm(const ZMFlexEnvelope& envelope, ZMChunk& chunk) {
    chunk.setTempo(0.0f);
    chunk.setSampleRate(0.0f);
    chunk.writeHeader(ZMChunk::kFormatPlain);
    envelope.savetochunk(chunk);
}

}  // namespace

// The first pass only counts words, so that beginWritePass can size the block. The second pass
// must emit exactly the same words.
bool writeFlexEnvelopeChunk(const ZMFlexEnvelope& envelope, ZMChunk& chunk) {
    chunk.beginCountPass();
    writeFileForm(envelope, chunk);
    if (!chunk.beginWritePass())
        return false;
    writeFileForm(envelope, chunk);
    // True only when the second pass stayed within the block the first pass measured.
    return !chunk.hasOverrun();
}

bool readFlexEnvelopeChunk(ZMFlexEnvelope& envelope, ZMChunk& chunk, bool quiet) {
    if (!chunk.readHeader(quiet))
        return false;
    // A header refusal has already been reported by readHeader (or kept quiet), so only a refused
    // record reaches showRefused below.
    if (envelope.loadfromchunk(chunk))
        return true;
    if (!quiet)
        showRefused();
    return false;
}

bool saveFlexEnvelopeFile(const ZMFlexEnvelope& envelope, const char* path) {
    ZMChunk chunk;
    OSAtomicFileWriter writer;
    // The && chain stops at the first failure: a null or one-character path fails before anything
    // is opened, and nothing is committed unless every write succeeded.
    const bool saved = path != nullptr && std::strlen(path) >= 2 && writeFlexEnvelopeChunk(envelope, chunk)
                       && writer.open(path) && writer.write(chunk.getWords(), chunk.getBlockBytes()) && writer.commit();
    if (!saved) {
        // Drops whatever was written beside the target, so the existing file is left untouched.
        writer.discard();
        MBREAKT("saving failed");
    }
    return saved;
}

bool loadFlexEnvelopeFile(ZMFlexEnvelope& envelope, const char* path) {
    if (path == nullptr || std::strlen(path) < 2)
        return false;
    // The chunk loader refuses a file without one whole word silently: such
    // a file gets the message every other refused file gets.
    struct stat st;
    // Only a regular file that stat can read gets the size check. A path stat cannot read, or one
    // that is not a regular file, goes on to LoadFromFile, which decides for itself.
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)
        && (std::uint64_t(st.st_size) > kFlexEnvelopeFileMaxBytes || std::uint64_t(st.st_size) < 4)) {
        showRefused();
        return false;
    }
    ZMChunk chunk;
    if (!chunk.LoadFromFile(path, false))
        return false;
    if (envelope.loadfromchunk(chunk))
        return true;
    showRefused();
    return false;
}
