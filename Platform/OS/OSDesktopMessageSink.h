#pragma once
// Notices and OK/Cancel questions shown by the desktop's message program,
// found and started as the file panels' dialog program is
// (OSDesktopFilePanel): zenity or, when it is missing, kdialog, with
// posix_spawnp and an argument vector (never a shell), the text as one
// argument shown as it stands (no markup). The programs' standard error (their
// toolkit's warnings) is read and dropped, never passed on.
//
// Every message is also written as one line to standard error, as
// OSStderrMessageSink writes it. A notice does not wait: its window stays up
// while the caller goes on; while it is up, a further notice is written to
// standard error only (one notice window at a time). A question waits for
// the answer: "OK" when the program ends with status 0, Cancel otherwise (the
// user's Cancel, a window closed, a wait given up). Without either program a
// message goes to standard error alone and a question is answered as
// OSStderrMessageSink answers it ("OK").
//
// The command-line host installs this sink for its window only; headless
// runs, snapshots and tests keep theirs.
#include "Platform/OS/OSChildProcess.h"
#include "Platform/OS/OSDesktopFilePanel.h"
#include "Platform/OS/OSMessageSink.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class OSDesktopMessageSink final : public OSMessageSink {
public:
    enum class Kind { notice, question };

    // [any] The argument vector that shows the text: a note-level notice
    // with one "OK" button, or a question with the buttons "OK" and
    // "Cancel".
    static std::vector<std::string> arguments(OSDialogProgram program, Kind kind, std::string_view title,
                                              std::string_view text);

    // whileWaiting is called every few milliseconds while a question or
    // waitForNotice waits (the host keeps its window drawn there, and calls
    // noticeShown); its false gives the question up: the program is stopped
    // and the answer is Cancel.
    explicit OSDesktopMessageSink(std::function<bool()> whileWaiting);

    // [main]
    void notice(std::string_view title, std::string_view text) override;
    // [main]
    OSAlertAnswer alert(std::string_view title, std::string_view text) override;

    // [main] Empties what the notice window's program wrote; true while the
    // window is up.
    bool noticeShown();
    // [main] Waits until the notice window is closed, emptying what its
    // program writes; whileWaiting's false ends the wait (the window stays).
    void waitForNotice();

private:
    std::function<bool()> whileWaiting_;
    OSStderrMessageSink line_;
    OSDrainedProgram noticeWindow_;
};
