/*
 * Turns a panel request into an argument vector for zenity or kdialog and wraps running it in a
 * responder. The responder tries zenity first, and kdialog only when zenity is not on PATH. It
 * runs the program through OSChildProcess::run and takes its standard output, minus one trailing
 * line feed, as the chosen path. A flag shared by every copy of one responder makes the
 * missing-programs notice appear once for that responder, however many panels it answers.
 */
#include "Platform/OS/OSDesktopFilePanel.h"

#include "Platform/OS/OSChildProcess.h"
#include "Platform/OS/OSMessageSink.h"

#include <memory>
#include <utility>

namespace {

// Title of the one notice shown when neither dialog program is found.
constexpr const char* kNoticeTitle = "file dialog";
// A chosen path is never longer than this; a longer answer is no path.
constexpr std::size_t kMaxAnswer = 64 * 1024;

// A folder as the start of the dialog: "/" at its end; a path the dialog
// could read as an option gets "./" in front.
std::string startFolder(const std::string& folder) {
    // An empty folder gives an empty start; arguments then leaves zenity without --filename and
    // gives kdialog "." instead.
    if (folder.empty())
        return {};
    std::string start = folder;
    if (start.back() != '/')
        start += '/';
    // Example: "-x" becomes "-x/" and then "./-x/", so the program reads it as a path, not an
    // option.
    if (start[0] == '-')
        start = "./" + start;
    return start;
}

std::string startPath(const OSFilePanelRequest& request) {
    std::string start = startFolder(request.startFolder);
    if (request.kind == OSFilePanelKind::save)
        start += request.defaultName;
    // Checked again because a save panel without a start folder starts with defaultName alone,
    // e.g. "-a.txt" becomes "./-a.txt".
    if (!start.empty() && start[0] == '-')
        start = "./" + start;
    return start;
}

}  // namespace

std::vector<std::string> OSDesktopFilePanel::arguments(OSDialogProgram program, const OSFilePanelRequest& request) {
    const std::string start = startPath(request);
    std::vector<std::string> args;
    if (program == OSDialogProgram::zenity) {
        // The title is joined to its option with "=", so it stays one value even when it starts
        // with "-".
        args = {"zenity", "--file-selection", "--title=" + request.title};
        if (request.kind == OSFilePanelKind::save) {
            args.emplace_back("--save");
            args.emplace_back("--confirm-overwrite");
        } else if (request.kind == OSFilePanelKind::folder) {
            args.emplace_back("--directory");
        }
        if (!start.empty())
            args.push_back("--filename=" + start);
        // Folder panels get no filters; name "Images" with extension "png" gives
        // "--file-filter=Images | *.png".
        if (request.kind != OSFilePanelKind::folder) {
            for (const OSFilePanelFilter& f : request.filters)
                args.push_back("--file-filter=" + f.name + " | *." + f.extension);
        }
        return args;
    }
    // kdialog asks before it overwrites a file on its own.
    args = {"kdialog", "--title", request.title};
    switch (request.kind) {
    case OSFilePanelKind::open:
        args.emplace_back("--getopenfilename");
        break;
    case OSFilePanelKind::save:
        args.emplace_back("--getsavefilename");
        break;
    case OSFilePanelKind::folder:
        args.emplace_back("--getexistingdirectory");
        break;
    }
    // kdialog takes the start as a positional argument after the mode, so one is always given.
    args.push_back(start.empty() ? std::string(".") : start);
    if (request.kind != OSFilePanelKind::folder && !request.filters.empty()) {
        std::string filter;
        for (const OSFilePanelFilter& f : request.filters) {
            if (!filter.empty())
                filter += '\n';
            // All filters go into one argument, separated by line feeds, e.g. "*.png|Images" then
            // "*.jpg|Photos".
            filter += "*." + f.extension + "|" + f.name;
        }
        args.push_back(filter);
    }
    return args;
}

OSFilePanel::Responder OSDesktopFilePanel::responder(std::function<bool()> whileWaiting) {
    auto told = std::make_shared<bool>(false);
    return [whileWaiting = std::move(whileWaiting),
            told](const OSFilePanelRequest& request) -> std::optional<std::string> {
        // A program is skipped only when it is notFound; any other outcome from zenity decides the
        // answer without trying kdialog.
        for (OSDialogProgram program : {OSDialogProgram::zenity, OSDialogProgram::kdialog}) {
            const OSChildResult r = OSChildProcess::run(arguments(program, request), whileWaiting, kMaxAnswer);
            if (r.outcome == OSChildResult::Outcome::notFound)
                continue;
            // Abandoned, failed, killed by a signal, a non-zero exit or output over kMaxAnswer all
            // count as cancel.
            if (r.outcome != OSChildResult::Outcome::finished || r.exitStatus != 0 || r.truncated)
                return std::nullopt;
            std::string path = r.output;
            // Only one trailing line feed is removed; a path with further line feeds is returned
            // as it stands.
            if (!path.empty() && path.back() == '\n')
                path.pop_back();
            if (path.empty())
                return std::nullopt;
            return path;
        }
        // Reached only when both programs were notFound; told is shared by all copies of this
        // responder, so the notice shows once.
        if (!*told) {
            *told = true;
            osShowNotice(kNoticeTitle, "neither zenity nor kdialog was found, so file panels are cancelled: install "
                                       "the Debian package zenity (or kdialog) to choose files in the window");
        }
        return std::nullopt;
    };
}
