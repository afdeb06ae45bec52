#pragma once
// File names of paths, and the repair of a chosen file's extension. "/" and
// "\" both separate path elements except where a function says otherwise.
#include <string>

// The part after the last "/" or "\" (whichever comes later); the whole path
// when it has neither. Any thread.
std::string getFileNameWithExtension(const std::string& path);

// getFileNameWithExtension cut at its last "."; the whole name without ".".
// Any thread.
std::string getFileNameWithoutExtension(const std::string& path);

// Gives path the extension: when the path's last "." lies at index 2 or
// later and after its last "/", everything from the first "." after the last
// "/" or "\" is removed; then "." (unless the extension starts with one) and
// the extension are appended. pathSize is the capacity of path's buffer in
// bytes. True when done; false for a null path or when the result would not
// fit, and path is then unchanged. Any thread.
bool stripAndRepairExtension(char* path, const std::string& extension, unsigned long pathSize);
