#pragma once
// Preferences and home folder in a private temporary folder for the life of
// the object, so that building instances in a benchmark never touches the
// user's own settings.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

struct BenchTempHome {
    BenchTempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "stepcairn-bench-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (const char* made = mkdtemp(buffer.data())) {
            root = made;
            setenv("XDG_CONFIG_HOME", root.c_str(), 1);
            setenv("HOME", root.c_str(), 1);
        }
    }
    ~BenchTempHome() {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    BenchTempHome(const BenchTempHome&) = delete;
    BenchTempHome& operator=(const BenchTempHome&) = delete;
    std::string root;
};
