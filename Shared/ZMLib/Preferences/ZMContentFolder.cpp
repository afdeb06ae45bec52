/*
 * Resolves a product's folders through a chain of fallbacks: a stored content path, else a stored
 * install path, else a default under the user data folder, with each stored path made to end in
 * "/".
 */
#include "Shared/ZMLib/Preferences/ZMContentFolder.h"

#include "Platform/OS/OSUserFolders.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

namespace {

// The text value of key with "/" appended; empty when missing or empty.
std::string folderValue(ZMRegistry& registry, const char* key) {
    char text[kZMPreferenceTextSize] = {};
    // A missing key and an empty text both return empty, so the caller falls back; past this check
    // folder is non-empty and back() is valid.
    if (!registry.getkeyvalue(key, text) || text[0] == '\0')
        return std::string();
    std::string folder(text);
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

std::string ZMDefaultInstallFolder(const char* productName) {
    const std::string data = osUserDataFolder();
    if (data.empty())
        return data;
    // A data folder of "/" gets no second slash; "/home/u" with product "Synth" gives "/home/u/" +
    // kZMMakerName + "/Synth/".
    return (data == "/" ? data : data + "/") + kZMMakerName + "/" + (productName ? productName : "") + "/";
}

std::string ZMInstallFolder(const char* productName) {
    ZMRegistry registry(productName);
    std::string folder = folderValue(registry, "installpath");
    return folder.empty() ? ZMDefaultInstallFolder(productName) : folder;
}

std::string ZMContentFolder(const char* productName) {
    ZMRegistry registry(productName);
    std::string folder = folderValue(registry, "contentpath");
    return folder.empty() ? ZMInstallFolder(productName) : folder;
}

std::string ZMContentFolder() {
    return ZMContentFolder(ZMLIB::applicationName.c_str());
}
