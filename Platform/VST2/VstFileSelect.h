#pragma once
// The file-selection record through which a plug-in asks for an open, save or
// folder panel, and the file-type record it lists. Only the fields the
// product uses; the rest of the VST 2 model lives beside this header.
#include <cstddef>

// One selectable file type. Every field is a zero-terminated text that fills
// at most its array minus one byte.
struct VstFileType {
    char name[128];    // description shown by the panel
    char macType[8];   // "." + extension
    char dosType[8];   // extension without the dot; the panel's filter
    char unixType[8];  // extension without the dot
    char mimeType1[128];
    char mimeType2[128];
};

// [any] Fills type with the given texts, each cut to its field (null reads as
// empty); the MIME types become empty.
void vstFileTypeSet(VstFileType& type, const char* name, const char* macType, const char* dosType,
                    const char* unixType);

struct VstFileSelect {
    // What the panel selects.
    enum class Command : int { load = 0, save = 1, folder = 2 };

    Command command = Command::load;
    const VstFileType* fileTypes = nullptr;  // not owned
    int fileTypeCount = 0;
    char title[1024] = {};              // zero-terminated
    const char* initialPath = nullptr;  // start folder, null: the panel's own choice
    char* returnPath = nullptr;         // receives the chosen path, zero-terminated
    std::size_t returnPathSize = 0;     // capacity of returnPath in bytes
};

// [any] Copies title into the record's title, cut to fit (null reads as empty).
void vstFileSelectSetTitle(VstFileSelect& select, const char* title);
