// File panels answered by the desktop's dialog program: the argument vector
// each program gets, and what a stand-in zenity or kdialog (a script first
// on PATH) answering, cancelling, failing or never answering makes of the
// panel, its warnings kept off this process's standard error.
#include "Platform/OS/OSDesktopFilePanel.h"

#include "tests/support/FakePrograms.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using testsupport::FakePrograms;

namespace {

using Args = std::vector<std::string>;

// The title is "Save File" for every kind except folder, open included; the default name is
// "empty", and there are two filters.
OSFilePanelRequest request(OSFilePanelKind kind, std::string start = "/home/u/Presets/User/") {
    OSFilePanelRequest r;
    r.kind = kind;
    r.title = kind == OSFilePanelKind::folder ? "Select Directory" : "Save File";
    r.startFolder = std::move(start);
    r.defaultName = "empty";
    r.filters = {{"Preset file", "zmS"}, {"MIDI Program List", "zmmp"}};
    return r;
}

// What a program gets as its arguments: the vector after its name.
Args argumentsOf(OSDialogProgram program, const OSFilePanelRequest& r) {
    // arguments puts the program name first, and it is dropped here to match what a fake program
    // records of its argument vector.
    const Args all = OSDesktopFilePanel::arguments(program, r);
    return Args(all.begin() + 1, all.end());
}

// What zenity writes to its standard error on a desktop without D-Bus, more
// than a pipe holds.
const char kDconfNoise[] = "i=0\nwhile [ $i -lt 2000 ]; do\n"
                           "  echo '(zenity:1): dconf-WARNING **: failed to commit changes to dconf' >&2\n"
                           "  i=$((i+1))\ndone\n";

}  // namespace

TEST(OSDesktopFilePanel, EachProgramIsAskedWithTheRequestsArgumentVector) {
    struct Case {
        OSDialogProgram program;
        OSFilePanelRequest request;
        Args expected;
    };
    // Empty start folder and no filters: zenity gets neither a filename nor filters, while kdialog
    // gets "." as its start.
    OSFilePanelRequest noStart = request(OSFilePanelKind::open, "");
    noStart.filters.clear();
    // A save joins the start folder and default name with "/" and adds --save and
    // --confirm-overwrite. A start folder beginning with "-" gets a "./" prefix, so it cannot be
    // read as an option. kdialog joins its filters as "*.ext|Label" lines separated by newlines.
    // Quotes pass through unchanged because these are argument vectors, not shell text.
    const Case cases[] = {
        {OSDialogProgram::zenity,
         request(OSFilePanelKind::open),
         {"zenity", "--file-selection", "--title=Save File", "--filename=/home/u/Presets/User/",
          "--file-filter=Preset file | *.zmS", "--file-filter=MIDI Program List | *.zmmp"}},
        {OSDialogProgram::zenity,
         request(OSFilePanelKind::save, "/home/u/My \"Presets\""),
         {"zenity", "--file-selection", "--title=Save File", "--save", "--confirm-overwrite",
          "--filename=/home/u/My \"Presets\"/empty", "--file-filter=Preset file | *.zmS",
          "--file-filter=MIDI Program List | *.zmmp"}},
        {OSDialogProgram::zenity,
         request(OSFilePanelKind::folder, "-odd"),
         {"zenity", "--file-selection", "--title=Select Directory", "--directory", "--filename=./-odd/"}},
        {OSDialogProgram::zenity, noStart, {"zenity", "--file-selection", "--title=Save File"}},
        {OSDialogProgram::kdialog,
         request(OSFilePanelKind::open),
         {"kdialog", "--title", "Save File", "--getopenfilename", "/home/u/Presets/User/",
          "*.zmS|Preset file\n*.zmmp|MIDI Program List"}},
        {OSDialogProgram::kdialog,
         request(OSFilePanelKind::save),
         {"kdialog", "--title", "Save File", "--getsavefilename", "/home/u/Presets/User/empty",
          "*.zmS|Preset file\n*.zmmp|MIDI Program List"}},
        {OSDialogProgram::kdialog,
         request(OSFilePanelKind::folder, "-odd/"),
         {"kdialog", "--title", "Select Directory", "--getexistingdirectory", "./-odd/"}},
        {OSDialogProgram::kdialog, noStart, {"kdialog", "--title", "Save File", "--getopenfilename", "."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, OSDesktopFilePanel::arguments(c.program, c.request));
}

TEST(OSDesktopFilePanel, AStandInZenityAnswersCancelsAndFails) {
    FakePrograms fakes(FakePrograms::Path::only);
    testsupport::RecordingMessageSink messages;
    // No wait callback: the responder runs the program without a host wait.
    const OSFilePanel::Responder responder = OSDesktopFilePanel::responder(nullptr);
    const std::string spaced = "/tmp/My \"best\" 'take'; $(touch " + fakes.file("x") + ").zmS";
    struct Case {
        const char* what;
        OSFilePanelKind kind;
        std::string script;  // after the line that records the arguments
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"a path", OSFilePanelKind::save, "printf '%s\\n' '/tmp/a.zmS'\n", "/tmp/a.zmS"},
        {"spaces and quotes", OSFilePanelKind::open, "printf '%s\\n' " + FakePrograms::quoted(spaced) + "\n", spaced},
        {"a folder", OSFilePanelKind::folder, "printf '%s\\n' '/tmp/Banks'\n", "/tmp/Banks"},
        {"cancel", OSFilePanelKind::open, "exit 1\n", std::nullopt},
        {"an empty answer", OSFilePanelKind::open, "printf '\\n'\n", std::nullopt},
        {"a path with a failure", OSFilePanelKind::save, "printf '%s\\n' '/tmp/a.zmS'\nexit 5\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each script records its arguments, then floods standard error before answering; if that
        // output were not drained the child would block on a full pipe and never answer.
        fakes.write("zenity", fakes.recordArguments() + kDconfNoise + c.script);
        fakes.clearCalls();
        const OSFilePanelRequest r = request(c.kind, "/tmp/start folder");
        // Standard error is captured to show that none of the child's warnings reach this process.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.answer, responder(r));
        // The program's warnings were read and dropped.
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        // The vector arrived whole: every argument as it was built.
        EXPECT_EQ(std::vector<Args>{argumentsOf(OSDialogProgram::zenity, r)}, fakes.calls());
        // The child has been waited for each time.
        EXPECT_TRUE(FakePrograms::noChildLeft());
    }
    EXPECT_FALSE(testsupport::fileExists(fakes.file("x")));
    // With zenity present no notice is sent.
    EXPECT_TRUE(messages.messages.empty());
}

TEST(OSDesktopFilePanel, ADialogThatNeverAnswersIsStoppedWhenTheWindowCloses) {
    FakePrograms fakes(FakePrograms::Path::only);
    // A zenity that sleeps for 600 seconds and never answers.
    fakes.write("zenity", "exec /bin/sleep 600\n");
    int asked = 0;
    // The host's wait: the window is drawn on every call; it closes at the third.
    const OSFilePanel::Responder responder = OSDesktopFilePanel::responder([&asked] { return ++asked < 3; });
    // The third call to the wait returns false, so the responder gives up and returns no path.
    EXPECT_EQ(std::nullopt, responder(request(OSFilePanelKind::save)));
    EXPECT_EQ(3, asked);
    // The sleeping child has been stopped and waited for.
    EXPECT_TRUE(FakePrograms::noChildLeft());
}

TEST(OSDesktopFilePanel, KdialogServesWithoutZenityAndWithoutEitherOneNoticeSaysWhatToInstall) {
    FakePrograms fakes(FakePrograms::Path::only);
    testsupport::RecordingMessageSink messages;
    const OSFilePanel::Responder responder = OSDesktopFilePanel::responder(nullptr);
    // Only kdialog is present, so the responder falls back to it.
    fakes.write("kdialog", fakes.recordArguments() + "printf '%s\\n' '/tmp/Lists/Live.zmmp'\n");
    const OSFilePanelRequest r = request(OSFilePanelKind::open);
    EXPECT_EQ(std::optional<std::string>("/tmp/Lists/Live.zmmp"), responder(r));
    ASSERT_EQ(1u, fakes.calls().size());
    EXPECT_EQ(argumentsOf(OSDialogProgram::kdialog, r), fakes.calls()[0]);

    // With neither program present both requests return no path, and across the two calls exactly
    // one notice naming the package to install is sent.
    fakes.remove("kdialog");
    EXPECT_EQ(std::nullopt, responder(r));
    EXPECT_EQ(std::nullopt, responder(request(OSFilePanelKind::folder)));
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_NE(std::string::npos, messages.messages[0].text.find("install the Debian package zenity"));
    EXPECT_TRUE(FakePrograms::noChildLeft());
}
