/*
 * Saves an object into a chunk in two passes, counting then writing into an exactly sized block,
 * and succeeds only when the second pass ends where the first did.
 */
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"

bool saveClass(ZMChunkableClass* object, ZMChunk& chunk) {
    chunk.beginCountPass();
    chunk.writeHeader(ZMChunk::kFormatPlain);
    if (object != nullptr)
        object->write(chunk);
    const std::uint32_t counted = chunk.getCursor();
    if (!chunk.beginWritePass())
        return false;
    chunk.writeHeader(ZMChunk::kFormatPlain);
    if (object != nullptr)
        object->write(chunk);
    return !chunk.hasOverrun() && chunk.getCursor() == counted;
}
