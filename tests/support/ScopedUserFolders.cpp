/*
 * Creates config, home and scratch folders under a temporary root and points the environment at
 * them, saving each variable's earlier value as it changes.
 */
#include "tests/support/ScopedUserFolders.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

ScopedUserFolders::ScopedUserFolders() {
    std::filesystem::create_directories(configHome());
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(scratch());
    setVariable("XDG_CONFIG_HOME", configHome());
    setVariable("HOME", home());
    setVariable("XDG_DATA_HOME", std::nullopt);
}

ScopedUserFolders::~ScopedUserFolders() {
    // Restores newest first, so a variable set twice ends with its value from before the first
    // change, unset if it had none.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->value)
            ::setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            ::unsetenv(it->name.c_str());
    }
}

void ScopedUserFolders::setVariable(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace testsupport
