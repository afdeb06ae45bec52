/*
 * Turns a file-selection record into a platform panel request (panel kind, filters, start folder,
 * proposed name, title, parent window), runs the panel, and copies the chosen path back into the
 * record's buffer.
 */
#include "Shared/ZMLib/Files/NewMacFileSelector.h"

#include "Platform/OS/OSFilePanel.h"

#include <cstring>

bool NewMacFileSelector::run(VstFileSelect* select, const char* defaultName, void* window) {
    if (!select)
        return false;

    OSFilePanelRequest request;
    switch (select->command) {
    case VstFileSelect::Command::load:
        request.kind = OSFilePanelKind::open;
        break;
    case VstFileSelect::Command::save:
        request.kind = OSFilePanelKind::save;
        break;
    default:
        request.kind = OSFilePanelKind::folder;
        break;
    }
    if (select->fileTypes) {
        for (int i = 0; i < select->fileTypeCount; ++i) {
            const VstFileType& type = select->fileTypes[i];
            // The record's name and type fields are fixed arrays that may fill up without a
            // terminator, so strnlen bounds each read to the field's size.
            request.filters.push_back({std::string(type.name, ::strnlen(type.name, sizeof type.name)),
                                       std::string(type.dosType, ::strnlen(type.dosType, sizeof type.dosType))});
        }
    }
    if (select->initialPath)
        request.startFolder = select->initialPath;
    request.defaultName = defaultName ? defaultName : "new file";
    request.title.assign(select->title, ::strnlen(select->title, sizeof select->title));
    request.parentWindow = window;

    const std::optional<std::string> chosen = OSFilePanel::run(request);
    if (!chosen || chosen->empty())
        return false;
    // The +1 is for the terminator. For example, a 10-character path needs returnPathSize of at
    // least 11.
    if (!select->returnPath || chosen->size() + 1 > select->returnPathSize)
        return false;
    std::memcpy(select->returnPath, chosen->c_str(), chosen->size() + 1);
    return true;
}
