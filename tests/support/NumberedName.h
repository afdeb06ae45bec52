#pragma once

#include <string>

// A name made of a prefix and a number ("p3", "Z1004"), for tests that build
// many numbered items.
inline std::string numberedName(const char* prefix, long long n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}
