#pragma once
// Where a product's own files live: the install folder (manual, factory
// presets) and the content folder (presets, program lists, samples). The
// preference "contentpath" is only read, never written; where it is missing
// the install folder serves as the content folder.
#include <string>

// The maker's name as it appears in folder names.
constexpr const char* kZMMakerName = "Orvane Audio";

// [any] The user data folder, "/", kZMMakerName, "/", productName, "/";
// empty when there is no user data folder.
std::string ZMDefaultInstallFolder(const char* productName);

// [main] Under the identifier of productName: the text "installpath" ("/"
// added when missing) when it is not empty, else
// ZMDefaultInstallFolder(productName).
std::string ZMInstallFolder(const char* productName);

// [main] Under the identifier of productName: the text "contentpath" ("/"
// added when missing) when it is not empty, else ZMInstallFolder(productName).
std::string ZMContentFolder(const char* productName);

// [main] ZMContentFolder of the running application (ZMLIB::applicationName).
std::string ZMContentFolder();
