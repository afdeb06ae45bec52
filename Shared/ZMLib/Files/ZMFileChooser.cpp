/*
 * Each dialog form builds a Panel (command, title, start folder, type records, proposed name) and
 * hands it to runPanel. runPanel fills a VstFileSelect and runs NewMacFileSelector over the
 * editor's window. The std::string forms take their start folder from a preference key through
 * startFolder, and they write the chosen folder back with setkeyvalue only after a confirmed
 * choice. The char* forms read their start from, and receive their result in, caller buffers of
 * kZMDialogPathSize bytes. Type lists become panel records through makeFileTypes.
 */
#include "Shared/ZMLib/Files/ZMFileChooser.h"

#include "Platform/OS/OSFilePanel.h"
#include "Platform/VST2/AEffEditor.h"
#include "Shared/ZMLib/Files/NewMacFileSelector.h"
#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"

#include <cstring>
#include <utility>

namespace {

// Return buffer of the std::string forms.
constexpr std::size_t kChosenPathSize = 4096;

bool isNotSet(const std::string& key) {
    return key == "notset";
}

// With key "notset", path "/a/b" becomes "/a/b/". Otherwise the stored value is used, and a
// missing key leaves the folder empty, with no "/" added.
std::string startFolder(const std::string& path, const std::string& key) {
    std::string folder;
    if (isNotSet(key)) {
        folder = path;
    } else {
        char value[kZMPreferenceTextSize];
        if (getkeyvalue(key.c_str(), value))
            folder = value;
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The path up to and including its last "/" or "\"; empty without one.
std::string folderOf(const std::string& file) {
    // For example, "/x/y.zme" gives "/x/" and "y.zme" gives "".
    const std::size_t sep = file.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : file.substr(0, sep + 1);
}

// The text of a caller's path buffer, read no further than its capacity.
std::string bufferText(const char* buffer) {
    // Stops at kZMDialogPathSize, so a caller buffer without a terminator is not read past its
    // capacity.
    return buffer ? std::string(buffer, ::strnlen(buffer, kZMDialogPathSize)) : std::string();
}

// Raises the editor's file-dialog flag for its lifetime.
class FileDialogFlag {
public:
    // Keeps the flag raised for the lifetime of this scope object, so it is lowered on every
    // return path.
    explicit FileDialogFlag(AEffEditor* editor) : editor_(editor) {
        if (editor_)
            editor_->setFileDialogOpen(true);
    }
    ~FileDialogFlag() {
        if (editor_)
            editor_->setFileDialogOpen(false);
    }
    FileDialogFlag(const FileDialogFlag&) = delete;
    FileDialogFlag& operator=(const FileDialogFlag&) = delete;

private:
    AEffEditor* editor_;
};

struct Panel {
    VstFileSelect::Command command;
    const char* title;
    std::string start;
    std::vector<VstFileType> types;
    const char* defaultName = nullptr;
};

// Runs the panel; the chosen path goes into result (capacity resultSize).
bool runPanel(AudioEffectX* plugin, const Panel& panel, char* result, std::size_t resultSize) {
    VstFileSelect select;
    select.command = panel.command;
    // With no types a null pointer is passed, so the selector adds no filters.
    select.fileTypes = panel.types.empty() ? nullptr : panel.types.data();
    select.fileTypeCount = static_cast<int>(panel.types.size());
    vstFileSelectSetTitle(select, panel.title);
    // Points into panel.start, which the caller keeps alive until runPanel returns.
    select.initialPath = panel.start.c_str();
    select.returnPath = result;
    select.returnPathSize = resultSize;

    AEffEditor* editor = vstEditorOf(plugin);
    void* window = editor ? editor->getSystemWindow() : nullptr;
    // Only save panels raise the editor's file-dialog flag. It stays up until the run returns.
    if (panel.command == VstFileSelect::Command::save) {
        FileDialogFlag flag(editor);
        return NewMacFileSelector::run(&select, panel.defaultName, window);
    }
    return NewMacFileSelector::run(&select, panel.defaultName, window);
}

void addType(std::vector<VstFileType>& types, const char* description, const char* extension) {
    // Converts a one-type list and keeps its single record, so the record is built the same way as
    // in makeFileTypes.
    types.push_back(ZMFileChooser::makeFileTypes({{description, extension}}).front());
}

}  // namespace

ZMFileChooser::ZMFileChooser(AudioEffectX* plugin, const char* description, const char* extension) : plugin(plugin) {
    if (description && extension)
        addFileType(description, extension);
}

ZMFileChooser::~ZMFileChooser() = default;

void ZMFileChooser::addFileType(std::string description, std::string extension) {
    types.push_back({std::move(description), std::move(extension)});
}

void ZMFileChooser::addAudioTypes() {
    addFileType("Audio IFF file", "aif");
    addFileType("Audio IFF file", "aiff");
    addFileType("Audio file", "wav");
    // The compressed formats are offered only when the panel reports the media framework.
    if (OSFilePanel::mediaFrameworkPresent()) {
        addFileType("Audio file", "mp3");
        addFileType("Audio file", "m4a");
    }
}

std::vector<VstFileType> ZMFileChooser::makeFileTypes(const std::vector<ZMFileType>& types) {
    std::vector<VstFileType> records(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        // For example, extension "wav" gives Mac type ".wav", with "wav" as both DOS and Unix
        // type.
        const std::string macType = "." + types[i].extension;
        vstFileTypeSet(records[i], types[i].description.c_str(), macType.c_str(), types[i].extension.c_str(),
                       types[i].extension.c_str());
    }
    return records;
}

bool ZMFileChooser::load(std::string& path, std::string key) {
    std::vector<char> chosen(kChosenPathSize);
    const Panel panel{VstFileSelect::Command::load, "Choose a file to load", startFolder(path, key),
                      makeFileTypes(types)};
    if (!runPanel(plugin, panel, chosen.data(), chosen.size()))
        return false;
    // On success the selector has copied a non-empty, zero-terminated path into chosen.
    path = chosen.data();
    const std::string folder = folderOf(path);
    // A path without any separator has no folder to store, so the key keeps its old value.
    if (!isNotSet(key) && !folder.empty())
        setkeyvalue(key.c_str(), folder.c_str());
    return true;
}

bool ZMFileChooser::save(std::string& path, std::string key, std::string title, const char* defaultName) {
    std::vector<char> chosen(kChosenPathSize);
    const Panel panel{VstFileSelect::Command::save, title.c_str(), startFolder(path, key), makeFileTypes(types),
                      defaultName};
    if (!runPanel(plugin, panel, chosen.data(), chosen.size()))
        return false;
    std::string result = chosen.data();
    if (!types.empty()) {
        // Room for the name, a dot, the extension and the terminator.
        std::vector<char> repaired(result.size() + types.front().extension.size() + 2);
        std::memcpy(repaired.data(), result.c_str(), result.size() + 1);
        // If the repair fails, result keeps the path as chosen.
        if (stripAndRepairExtension(repaired.data(), types.front().extension, repaired.size()))
            result = repaired.data();
    }
    path = result;
    const std::string folder = folderOf(path);
    if (!isNotSet(key) && !folder.empty())
        setkeyvalue(key.c_str(), folder.c_str());
    return true;
}

bool ZMFileChooser::dir(std::string& path, std::string key, std::string title, unsigned char** data,
                        unsigned long* length) {
    (void)data;
    (void)length;
    std::vector<char> chosen(kChosenPathSize);
    // Folder panels get no type filters.
    const Panel panel{VstFileSelect::Command::folder, title.c_str(), startFolder(path, key), {}};
    if (!runPanel(plugin, panel, chosen.data(), chosen.size()))
        return false;
    path = chosen.data();
    if (!isNotSet(key)) {
        std::string folder = path;
        // back() is safe here: the selector reports success only for a non-empty path.
        if (folder.back() != '/')
            folder += '/';
        setkeyvalue(key.c_str(), folder.c_str());
    }
    return true;
}

bool ZMFileChooser::load(char* path, const char* extension, unsigned char** data, unsigned long* length) {
    (void)data;
    (void)length;
    if (!path)
        return false;
    Panel panel{VstFileSelect::Command::load, "Choose a file to load", bufferText(path), {}};
    if (extension && std::strcmp(extension, "wav") == 0) {
        // This temporary chooser exists only to collect the audio type list.
        ZMFileChooser audio(plugin);
        audio.addAudioTypes();
        panel.types = makeFileTypes(audio.types);
    } else {
        addType(panel.types, "Preset file", extension ? extension : "");
    }
    // The selector writes into path only on success, so a cancel leaves the caller's text as it
    // was.
    return runPanel(plugin, panel, path, kZMDialogPathSize);
}

bool ZMFileChooser::save(char* path, const char* extension, char* startFolder, const char* defaultName) {
    if (!path)
        return false;
    Panel panel{VstFileSelect::Command::save,
                "Choose a file to save",
                bufferText(startFolder ? startFolder : path),
                {},
                defaultName};
    if (extension && std::strcmp(extension, "wav") == 0) {
        addType(panel.types, "Audio file", "wav");
        addType(panel.types, "Audio IFF file", "aif");
    } else {
        addType(panel.types, "Omnifold", extension ? extension : "");
    }
    return runPanel(plugin, panel, path, kZMDialogPathSize);
}

bool ZMFileChooser::dir(char* path, const char* title) {
    if (!path)
        return false;
    Panel panel{VstFileSelect::Command::folder, title ? title : "Select Directory", bufferText(path), {}};
    // The folder panel still carries one wav type record.
    addType(panel.types, "Calderon file", "wav");
    return runPanel(plugin, panel, path, kZMDialogPathSize);
}
