#pragma once
// Points XDG_CONFIG_HOME and HOME at fresh temporary folders for one test,
// unsets XDG_DATA_HOME (so the user data folder lies below HOME) and restores
// the variables afterwards, so that preferences and home-folder paths never
// touch the real ones.
#include "tests/support/TempDir.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScopedUserFolders {
public:
    ScopedUserFolders();
    ~ScopedUserFolders();
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    // The folder XDG_CONFIG_HOME names (created).
    std::string configHome() const { return root_.file("config"); }
    // The folder HOME names (created).
    std::string home() const { return root_.file("home"); }
    // The user data folder while XDG_DATA_HOME stays unset (not created).
    std::string dataHome() const { return home() + "/.local/share"; }
    // The default install folder of a product below dataHome().
    std::string installFolder(const std::string& product = "Stepcairn") const {
        return dataHome() + "/Orvane Audio/" + product + "/";
    }
    // The store file of a preferences identifier.
    std::string storeFile(const std::string& identifier) const { return configHome() + "/" + identifier + ".prefs"; }
    // A folder for the test's own files (created).
    std::string scratch() const { return root_.file("scratch"); }

    // Sets or, with nothing, removes an environment variable until the
    // end of the scope.
    void setVariable(const char* name, const std::optional<std::string>& value);

private:
    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    TempDir root_;
    std::vector<Saved> saved_;
};

}  // namespace testsupport
