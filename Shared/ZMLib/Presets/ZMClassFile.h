#pragma once
// Class files: any chunkable object saved to and loaded from a file of its
// own. The file is the five-word header (tempo 120.0, sample rate 44100.0,
// format id 26101977) followed by what the object's write() appends.
// Saves go through the atomic file writer: a failed save shows "saving
// preset to %s failed" and keeps the old file byte for byte.
//
// The dialog forms use the platform's file panels for plugin (its editor's
// window), with key as the preference that remembers the start folder.
// Everything here runs on the main thread.
#include <string>

class AudioEffectX;
class ZMChunk;
class ZMChunkableClass;

// [main] Asks for a path with the save dialog ("Save File", the one file type
// typeName / extension, the chosen path's extension repaired) and saves there.
// False when the dialog was cancelled or the save failed.
bool saveClass(ZMChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
               const char* key);

// [main] Saves object to path by the two-pass write, then passes the file name
// without extension to the object's setPresetName. False, with "saving preset
// to %s failed" (the path) and the old file kept, when the chunk or the file
// cannot be written; false without a message for a null object or a path
// shorter than 2 characters.
bool saveClassWithPath(ZMChunkableClass* object, const char* path);

// [main] Asks for a file with the open dialog (the one file type, key as the
// start-folder key) and loads it with loadClassWithPath. False when the dialog
// was cancelled or the load failed.
bool loadClass(ZMChunkableClass* object, AudioEffectX* plugin, const char* typeName, const char* extension,
               const char* key);

// [main] Loads the whole file (ZMChunk::LoadFromFile, which shows "\t This is
// no valid %s format!" for an unaccepted format id) and lets the object read
// it; when read() gives 1 the file name without extension goes to
// setPresetName. True exactly then.
bool loadClassWithPath(ZMChunkableClass* object, const char* path);

// Reads the chunk's header from word 0 and, for an accepted format id, lets
// the object read the rest. An unaccepted id shows "\t This is no valid %s
// format!" and the object reads nothing; a memory chunk without a block is
// refused silently. True when read() gave 1. The thread that owns the chunk.
bool loadClass(ZMChunkableClass* object, ZMChunk& chunk);

// [main] The string preference key, or "error" when it is missing.
std::string regkeyToPath(const char* key);
