/*
 * Builds zenity and kdialog arguments for notices and questions, and sends every message to
 * standard error as well as to a dialog program. A notice starts a window through one
 * OSDrainedProgram and does not wait for it. A question runs the program to its end, turns the
 * exit status into the answer, and writes the question to standard error with that answer.
 */
#include "Platform/OS/OSDesktopMessageSink.h"

#include <cerrno>
#include <utility>

namespace {

constexpr OSDialogProgram kPrograms[] = {OSDialogProgram::zenity, OSDialogProgram::kdialog};

}  // namespace

std::vector<std::string> OSDesktopMessageSink::arguments(OSDialogProgram program, Kind kind, std::string_view title,
                                                         std::string_view text) {
    // Owned copies so the views can be joined to option names; the text stays a single argument.
    const std::string t(title), m(text);
    if (program == OSDialogProgram::zenity) {
        std::vector<std::string> args{"zenity", kind == Kind::notice ? "--info" : "--question", "--title=" + t,
                                      "--text=" + m, "--no-markup"};
        if (kind == Kind::question) {
            args.emplace_back("--ok-label=OK");
            args.emplace_back("--cancel-label=Cancel");
        }
        return args;
    }
    if (kind == Kind::notice)
        return {"kdialog", "--title", t, "--msgbox", m};
    return {"kdialog", "--title", t, "--yesno", m, "--yes-label", "OK", "--no-label", "Cancel"};
}

OSDesktopMessageSink::OSDesktopMessageSink(std::function<bool()> whileWaiting)
    : whileWaiting_(std::move(whileWaiting)) {}

void OSDesktopMessageSink::notice(std::string_view title, std::string_view text) {
    // Written to standard error first, so the line appears even when no window opens.
    line_.notice(title, text);
    // Only a missing program makes way for the next; a notice window that is
    // up stays the only one (its program answers EBUSY).
    for (OSDialogProgram program : kPrograms) {
        // Any answer other than ENOENT ends the loop: a start, EBUSY from a window still up, or
        // another start error.
        if (noticeWindow_.start(arguments(program, Kind::notice, title, text)) != ENOENT)
            return;
    }
}

bool OSDesktopMessageSink::noticeShown() {
    return noticeWindow_.running();
}

void OSDesktopMessageSink::waitForNotice() {
    noticeWindow_.wait(whileWaiting_);
}

OSAlertAnswer OSDesktopMessageSink::alert(std::string_view title, std::string_view text) {
    for (OSDialogProgram program : kPrograms) {
        // With maxOutput 0 no output is kept; the answer comes from the outcome and the exit
        // status alone.
        const OSChildResult r = OSChildProcess::run(arguments(program, Kind::question, title, text), whileWaiting_, 0);
        if (r.outcome == OSChildResult::Outcome::notFound)
            continue;
        const bool ok = r.outcome == OSChildResult::Outcome::finished && r.exitStatus == 0;
        // Prints the question with the answer actually given, so the standard-error line matches
        // the window's result.
        OSStderrMessageSink asked(ok ? OSAlertAnswer::OK : OSAlertAnswer::Cancel);
        return asked.alert(title, text);
    }
    // Neither program found: the standard-error sink prints the question and answers with its
    // default, OK.
    return line_.alert(title, text);
}
