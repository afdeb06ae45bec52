#include "Platform/OS/OSUserFolders.h"

#include <cstdlib>

namespace {

// The variable's value when it is an absolute path; relative values are
// ignored so that no folder ever depends on the working directory.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::string();
    return value;
}

}  // namespace

std::string osXdgFolder(const char* variable, const char* homeRelative) {
    std::string folder = absoluteVariable(variable);
    if (folder.empty()) {
        folder = absoluteVariable("HOME");
        if (folder.empty())
            return folder;
        if (folder.back() != '/')
            folder += '/';
        folder += homeRelative;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string osUserDataFolder() {
    return osXdgFolder("XDG_DATA_HOME", ".local/share");
}
