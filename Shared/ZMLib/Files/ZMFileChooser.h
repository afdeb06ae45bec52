#pragma once
// The plug-in's file dialogs: open, save and folder panels over the editor's
// window, with start folders remembered in the preferences.
//
// The std::string forms take a preference key: its value is the start folder
// (empty when missing; "/" added when it lacks one) and a confirmed choice
// stores the chosen folder under it. The key "notset" instead starts at the
// given path and stores nothing. The char* forms read their start from and
// write their result into caller buffers of kZMDialogPathSize bytes.
// Every dialog answers true when the user confirmed a choice, false on
// cancel; on false the outputs and the stored folder stay as they were.
#include "Platform/VST2/VstFileSelect.h"

#include <string>
#include <vector>

class AudioEffectX;

// Capacity of the path buffers of the char* forms.
constexpr unsigned long kZMDialogPathSize = 256;

// One file type a dialog offers.
struct ZMFileType {
    std::string description;
    std::string extension;  // without the dot
};

class ZMFileChooser {
public:
    // [main] The plug-in is not owned. When both texts are given the chooser
    // starts with that type.
    ZMFileChooser(AudioEffectX* plugin, const char* description = nullptr, const char* extension = nullptr);
    ~ZMFileChooser();
    ZMFileChooser(const ZMFileChooser&) = delete;
    ZMFileChooser& operator=(const ZMFileChooser&) = delete;

    // [main] Appends a type.
    void addFileType(std::string description, std::string extension);
    // [main] Appends the audio types every audio dialog offers: AIFF ("aif",
    // "aiff"), WAV and, when the media framework is present, "mp3" and "m4a".
    void addAudioTypes();

    // [main] Open dialog "Choose a file to load" over the chooser's types. path
    // receives the chosen file; the key (unless "notset") receives its folder
    // up to and including the last "/" or "\".
    bool load(std::string& path, std::string key);

    // [main] Save dialog with title over the chooser's types, proposing
    // defaultName ("new file" when null). path receives the chosen file with
    // its extension repaired to the first type's (when there are types); the
    // key receives the folder as for load. The editor's file-dialog flag is
    // raised while the panel is open.
    bool save(std::string& path, std::string key, std::string title, const char* defaultName);

    // [main] Folder dialog with title. path receives the chosen folder, the key
    // (unless "notset") the folder with "/" appended. data and length are not
    // used.
    bool dir(std::string& path, std::string key, std::string title, unsigned char** data, unsigned long* length);

    // [main] Open dialog "Choose a file to load" starting at path. For
    // extension "wav" the audio types (the compressed ones when the media
    // framework is present), otherwise "Preset file" with the extension. data
    // and length are not used.
    bool load(char* path, const char* extension, unsigned char** data, unsigned long* length);

    // [main] Save dialog "Choose a file to save" starting at startFolder (path
    // when null), proposing defaultName. For "wav" the types "Audio file" (wav)
    // and "Audio IFF file" (aif), otherwise "Omnifold" with the extension. The
    // editor's file-dialog flag is raised while the panel is open.
    bool save(char* path, const char* extension, char* startFolder, const char* defaultName);

    // [main] Folder dialog titled title ("Select Directory" when null) starting
    // at path, listing the type "Calderon file" (wav).
    bool dir(char* path, const char* title);

    // [any] The file-type records a dialog lists for the given types: the
    // description as name, "." + extension as Mac type and the extension as DOS
    // and Unix types, the three types cut to 7 characters.
    static std::vector<VstFileType> makeFileTypes(const std::vector<ZMFileType>& types);

    AudioEffectX* plugin;
    std::vector<ZMFileType> types;
};
