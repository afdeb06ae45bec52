#pragma once
// Base of every object saved into chunks. write() appends the object's
// section (a tag or version first); read() reads it back from the cursor,
// branching on that tag (skip: consume the words without applying them).
#include "Shared/ZMLib/Chunk/ZMChunk.h"

#include <cstdint>

class ZMMorphChunk;

class ZMChunkableClass {
public:
    virtual ~ZMChunkableClass() = default;

    // The thread that owns the chunk (main thread, or the audio thread for a
    // MIDI program slot).
    virtual int read(ZMChunk& chunk, bool skip) = 0;
    // Must append the same sequence in both passes of a two-pass write.
    virtual void write(ZMChunk& chunk) = 0;

    // Further operations; the base does nothing and has no name or folder.
    virtual void readMorphChunk(ZMMorphChunk& /*morph*/) {}
    virtual void writeMorphChunk(ZMChunk& /*chunk*/, ZMMorphChunk& /*morph*/) {}
    virtual void setPresetName(const char* /*name*/) {}
    virtual const char* getPresetNamePtr() { return nullptr; }
    virtual const char* getPresetFolderPtr() { return nullptr; }
    virtual void prepareWrite() {}
    virtual void reset(float /*value*/) {}

    // Kind code a derived class may set (0 by default).
    std::int32_t classNumber = 0;
};

// [main] Two-pass save of object into chunk: the header step (format id
// 26101977) and object->write(), once counting and once writing into a block of
// exactly the counted words. The chunk's tempo and sample-rate fields go into
// the header as they are. False only when the block could not be allocated or
// the two passes disagreed (the chunk's overrun flag is then set).
bool saveClass(ZMChunkableClass* object, ZMChunk& chunk);
