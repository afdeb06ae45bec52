/*
 * Saves a chunkable object to its own file and loads it back, either from a given path or through
 * a save or open dialog. A save serialises the object into a fresh chunk with saveClass and writes
 * its words through the atomic writer. A load reads the whole file into a chunk and hands it to
 * the object's read(). Either path, on success only, passes the file name without extension to
 * setPresetName.
 */
#include "Shared/ZMLib/Presets/ZMClassFile.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <cstring>

namespace {

bool usablePath(const char* path) {
    // Null and one-character paths are refused before any chunk is built.
    return path != nullptr && std::strlen(path) >= 2;
}

// Writes the chunk's words through the atomic writer; the target is replaced
// only when everything succeeded.
bool writeWords(const ZMChunk& chunk, const char* path) {
    OSAtomicFileWriter writer;
    if (!writer.open(path))
        return false;
    // An empty chunk skips the write, so the commit leaves an empty file.
    if (chunk.getBlockBytes() > 0 && !writer.write(chunk.getWords(), chunk.getBlockBytes())) {
        // Dropping the pending output leaves the target as it was.
        writer.discard();
        return false;
    }
    return writer.commit();
}

ZMFileChooser makeChooser(AudioEffectX* plugin, const char* typeName, const char* extension) {
    return ZMFileChooser(plugin, typeName != nullptr ? typeName : "", extension != nullptr ? extension : "");
}

}  // namespace

bool saveClassWithPath(ZMChunkableClass* object, const char* path) {
    if (object == nullptr || !usablePath(path))
        return false;
    ZMChunk chunk;  // tempo 120.0 and sample rate 44100.0 go into the header
    // The failure message covers only serialising and writing; a null object or a short path
    // returns false above without one.
    if (!saveClass(object, chunk) || !writeWords(chunk, path)) {
        ZMMSGBOX("saving preset to %s failed", path);
        return false;
    }
    object->setPresetName(getFileNameWithoutExtension(path).c_str());
    return true;
}

bool saveClass(ZMChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
               const char* key) {
    ZMFileChooser chooser = makeChooser(plugin, typeName, extension);
    std::string path;
    // A null key falls back to the preference key "notset".
    if (!chooser.save(path, key != nullptr ? key : "notset", "Save File", nullptr))
        return false;
    return saveClassWithPath(object, path.c_str());
}

bool loadClassWithPath(ZMChunkableClass* object, const char* path) {
    if (object == nullptr)
        return false;
    ZMChunk chunk;
    if (!chunk.LoadFromFile(path, false))
        return false;
    // Only exactly 1 counts as success; any other result from read() leaves the preset name
    // unchanged.
    if (object->read(chunk, false) != 1)
        return false;
    object->setPresetName(getFileNameWithoutExtension(path).c_str());
    return true;
}

bool loadClass(ZMChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
               const char* key) {
    ZMFileChooser chooser = makeChooser(plugin, typeName, extension);
    std::string path;
    if (!chooser.load(path, key != nullptr ? key : "notset"))
        return false;
    return loadClassWithPath(object, path.c_str());
}

bool loadClass(ZMChunkableClass* object, ZMChunk& chunk) {
    // The header must be read first so that read() starts at the body.
    if (object == nullptr || !chunk.readHeader(false))
        return false;
    return object->read(chunk, false) == 1;
}

std::string regkeyToPath(const char* key) {
    char value[kZMPreferenceTextSize] = {};
    // A null key or a missing preference both give the literal text "error", never an empty path.
    if (key == nullptr || !getkeyvalue(key, value))
        return "error";
    return value;
}
