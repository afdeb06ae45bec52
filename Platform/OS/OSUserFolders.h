#pragma once
// Folders of the user's own that the product keeps files in.
#include <string>

// [any] The user data folder: $XDG_DATA_HOME when it names an absolute path,
// else $HOME/.local/share when HOME does; trailing slashes removed ("/" stays
// "/"). Empty when neither variable gives a folder.
std::string osUserDataFolder();

// [any] An XDG base folder: $variable when it names an absolute path, else
// $HOME/homeRelative when HOME does; trailing slashes removed ("/" stays
// "/"). Empty when neither variable gives a folder.
std::string osXdgFolder(const char* variable, const char* homeRelative);
