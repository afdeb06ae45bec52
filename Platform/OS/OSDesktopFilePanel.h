#pragma once
// File panels answered by the desktop's dialog program, the way open Linux
// GUI kits do it without a toolkit of their own: zenity (GTK) or, when it is
// missing, kdialog (KDE), started with posix_spawnp and an argument vector
// (never a shell); the chosen path is what the program prints on its
// standard output. An empty answer, a non-zero exit or a program stopped
// while it waits is "cancel". When neither program is installed every panel
// is cancelled and one notice says which package to install.
//
// The command-line host installs this responder for its window only;
// headless runs, snapshots and tests keep their scripted answers.
#include "Platform/OS/OSFilePanel.h"

#include <functional>
#include <string>
#include <vector>

enum class OSDialogProgram { zenity, kdialog };

class OSDesktopFilePanel {
public:
    // [any] The argument vector that asks the program for the request:
    // title, start folder (with the default name for a save panel), one
    // filter per file type, open, save (with overwrite confirmation) or
    // folder.
    static std::vector<std::string> arguments(OSDialogProgram program, const OSFilePanelRequest& request);

    // [main] A responder that runs the dialog program and waits for it.
    // While it waits, whileWaiting is called every few milliseconds (the
    // host keeps its window drawn there); its false stops the dialog and
    // the panel answers cancel.
    static OSFilePanel::Responder responder(std::function<bool()> whileWaiting);
};
