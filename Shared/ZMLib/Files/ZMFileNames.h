#pragma once
// File names of paths, and the repair of a chosen file's extension. "/" and
// "\" both separate path elements except where a function says otherwise.
#include <string>

// [any] The part after the last "/" or "\" (whichever comes later); the whole
// path when it has neither.
std::string getFileNameWithExtension(const std::string& path);

// [any] getFileNameWithExtension cut at its last "."; the whole name without
// ".".
std::string getFileNameWithoutExtension(const std::string& path);

// [any] Gives path the extension: when the path's last "." lies at index 2 or
// later and after its last "/", everything from the first "." after the last
// "/" or "\" is removed; then "." (unless the extension starts with one) and
// the extension are appended. pathSize is the capacity of path's buffer in
// bytes. True when done; false for a null path or when the result would not
// fit, and path is then unchanged.
bool stripAndRepairExtension(char* path, const std::string& extension, unsigned long pathSize);
