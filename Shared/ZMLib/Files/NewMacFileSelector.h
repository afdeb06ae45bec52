#pragma once
// Runs the platform's open, save or folder panel for a file-selection record.
#include "Platform/VST2/VstFileSelect.h"

class NewMacFileSelector {
public:
    // [main] Opens the panel the record's command asks for (open for load, save
    // for save, folder choice otherwise) with one filter per file type (its
    // name and DOS type), the record's start folder and title and, for a save
    // panel, defaultName ("new file" when null) as the proposed name; runs it
    // modally over window. True when a path was chosen and copied, whole and
    // zero-terminated, into the record's return-path buffer. False when nothing
    // (or an empty path) was chosen, and also when the record has no return
    // buffer or the chosen path does not fit it: a cut path would name another
    // file.
    static bool run(VstFileSelect* select, const char* defaultName, void* window);
};
