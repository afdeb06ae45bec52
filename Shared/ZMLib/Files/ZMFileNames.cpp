/*
 * Extracts file names from paths and replaces the extension of a chosen file name inside a
 * fixed-size buffer. Every step works on a std::string copy, and the caller's buffer is written
 * only once the whole result is known to fit.
 */
#include "Shared/ZMLib/Files/ZMFileNames.h"

#include <cstring>

std::string getFileNameWithExtension(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string getFileNameWithoutExtension(const std::string& path) {
    std::string name = getFileNameWithExtension(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

bool stripAndRepairExtension(char* path, const std::string& extension, unsigned long pathSize) {
    if (!path || pathSize == 0)
        return false;
    std::string result(path, ::strnlen(path, pathSize));
    // When strnlen found no terminator within pathSize it returns pathSize, and that case is
    // refused here.
    if (result.size() >= pathSize)
        return false;  // not terminated inside its buffer

    const std::size_t lastDot = result.rfind('.');
    const std::size_t lastSlash = result.rfind('/');
    // "/a/song.x.wav" has its last dot at 9, after the last "/" at 2. Cutting at the first dot
    // after the separator (7) leaves "/a/song". "/a/b.c/d" is left whole because its dot lies
    // before the last "/". Only "/" counts for this test, while the cut also honours "\".
    if (lastDot != std::string::npos && lastDot >= 2 && (lastSlash == std::string::npos || lastDot > lastSlash)) {
        const std::size_t sep = result.find_last_of("/\\");
        const std::size_t cut = result.find('.', sep == std::string::npos ? 0 : sep + 1);
        if (cut != std::string::npos)
            result.erase(cut);
    }
    if (extension.empty() || extension[0] != '.')
        result += '.';
    result += extension;

    // The fit check comes before the copy, so a result that is too long leaves path unchanged.
    if (result.size() + 1 > pathSize)
        return false;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return true;
}
