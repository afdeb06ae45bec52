// Notices and questions through the desktop's message program: what a
// stand-in zenity or kdialog (a script first on PATH that records its
// arguments and fills its standard error with toolkit noise) receives, how
// its end answers a question, that a notice does not wait and stays alone,
// and that this process's standard error holds the one line of each message.
#include "Platform/OS/OSDesktopMessageSink.h"

#include "tests/support/FakePrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>

namespace desktopmessagesink_test {
namespace {

using testsupport::FakePrograms;

using Args = std::vector<std::string>;

// The sink installed while alive.
struct DesktopSinkInstalled {
    explicit DesktopSinkInstalled(std::function<bool()> whileWaiting = nullptr)
        : sink(std::move(whileWaiting)),
          previous(OSMessageSink::install(&sink)) {}
    ~DesktopSinkInstalled() { OSMessageSink::install(previous); }
    OSDesktopMessageSink sink;
    OSMessageSink* previous;
};

// More toolkit noise on standard error than a pipe holds.
const char kNoise[] = "i=0\nwhile [ $i -lt 2000 ]; do\n"
                      "  echo '(zenity:1): Gtk-WARNING **: noise that buries the notice' >&2; i=$((i+1))\ndone\n";

// A text the program must show as it stands: markup, escapes, quotes, a
// leading dash and a would-be command.
std::string awkwardText(const FakePrograms& fakes) {
    return "-x <b>bold</b> & \"quoted\" 'single' \\n $(touch " + fakes.file("touched") + ")\ttab";
}

bool has(const Args& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

// Waits (at most 10 s) until the condition holds.
bool within10s(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        ::poll(nullptr, 0, 10);
    }
    return true;
}


}  // namespace

// The notice's window stays up while the caller goes on; a second notice
// meanwhile reaches standard error only; once the first is closed the next
// one shows again.
TEST(OSDesktopMessageSink, ANoticeShowsItsTextWithoutWaitingOneWindowAtATime) {
    FakePrograms fakes(FakePrograms::Path::only);
    // The stand-in says when its noise is out, then stays until released.
    const std::string spoke = fakes.file("spoke"), release = fakes.file("release");
    fakes.write("zenity", fakes.recordArguments() + kNoise + ": > " + FakePrograms::quoted(spoke) + "\nwhile [ ! -e "
                              + FakePrograms::quoted(release) + " ]; do sleep 0.02; done\n");
    const std::string text = awkwardText(fakes);
    DesktopSinkInstalled installed;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(osShowNotice("Stepcairn", text));
    EXPECT_TRUE(osShowNotice("Stepcairn", "second"));
    // The caller's ticks empty the pipe: all the noise gets out.
    const bool emptied = within10s([&] {
        installed.sink.noticeShown();
        return testsupport::fileExists(spoke);
    });
    const bool stillUp = installed.sink.noticeShown();
    if (emptied) {
        std::ofstream(release).put('x');
        installed.sink.waitForNotice();
        EXPECT_FALSE(installed.sink.noticeShown());
        EXPECT_TRUE(osShowNotice("Stepcairn", "third"));
        installed.sink.waitForNotice();
    }
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(emptied) << "the notice's program stays stuck on its noise";
    EXPECT_TRUE(stillUp);
    EXPECT_EQ("Stepcairn: " + text + "\nStepcairn: second\nStepcairn: third\n", err);
    const auto calls = fakes.calls();
    ASSERT_EQ(2u, calls.size());
    const Args& first = has(calls[0], "--text=third") ? calls[1] : calls[0];
    EXPECT_TRUE(has(first, "--info"));
    EXPECT_TRUE(has(first, "--title=Stepcairn"));
    EXPECT_TRUE(has(first, "--text=" + text));
    EXPECT_TRUE(has(first, "--no-markup"));
    EXPECT_FALSE(testsupport::fileExists(fakes.file("touched")));
    EXPECT_TRUE(FakePrograms::noChildLeft());
}

// A question waits for the program: its status 0 is "OK", anything else
// Cancel; the line on standard error names the answer.
TEST(OSDesktopMessageSink, AQuestionIsOKOnlyWhenTheProgramEndsWithStatusZero) {
    FakePrograms fakes(FakePrograms::Path::only);
    DesktopSinkInstalled installed;
    struct Case {
        const char* end;
        OSAlertResult answer;
        const char* said;
    };
    const Case cases[] = {
        {"exit 0\n", OSAlertResult::OK, "OK"},
        {"exit 1\n", OSAlertResult::Cancel, "Cancel"},
        {"exit 5\n", OSAlertResult::Cancel, "Cancel"},
        {"kill -9 $$\n", OSAlertResult::Cancel, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        fakes.clearCalls();
        fakes.write("zenity", fakes.recordArguments() + kNoise + c.end);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.answer, osShowOkCancelAlert("Stepcairn", "Save the list?"));
        EXPECT_EQ(std::string("Stepcairn: Save the list? [OK] / Cancel: ") + c.said + "\n",
                  testing::internal::GetCapturedStderr());
        const auto calls = fakes.calls();
        ASSERT_EQ(1u, calls.size());
        for (const char* arg : {"--question", "--title=Stepcairn", "--text=Save the list?", "--ok-label=OK",
                                "--cancel-label=Cancel"})
            EXPECT_TRUE(has(calls[0], arg)) << arg;
        EXPECT_TRUE(FakePrograms::noChildLeft());
    }
}

// The host's wait gives the question up (its window closed): the program is
// stopped and the answer is Cancel.
TEST(OSDesktopMessageSink, AQuestionGivenUpIsCancelled) {
    FakePrograms fakes(FakePrograms::Path::only);
    fakes.write("zenity", "exec /bin/sleep 5\n");
    int asked = 0;
    DesktopSinkInstalled installed([&asked] { return ++asked < 3; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(OSAlertResult::Cancel, osShowOkCancelAlert("T", "Go?"));
    EXPECT_EQ("T: Go? [OK] / Cancel: Cancel\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(3, asked);
    EXPECT_TRUE(FakePrograms::noChildLeft());
}

// kdialog serves when zenity is missing; without either, a message is its
// line alone and a question takes the default answer "OK".
TEST(OSDesktopMessageSink, KdialogServesWithoutZenityAndWithoutEitherStandardErrorAlone) {
    FakePrograms fakes(FakePrograms::Path::only);
    fakes.write("kdialog", fakes.recordArguments() + kNoise + "exit 0\n");
    const std::string text = awkwardText(fakes);
    DesktopSinkInstalled installed;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(osShowNotice("T", text));
    installed.sink.waitForNotice();
    EXPECT_EQ(OSAlertResult::OK, osShowOkCancelAlert("T", "Go?"));
    EXPECT_EQ("T: " + text + "\nT: Go? [OK] / Cancel: OK\n", testing::internal::GetCapturedStderr());
    auto calls = fakes.calls();
    ASSERT_EQ(2u, calls.size());
    if (has(calls[0], "--yesno"))
        std::swap(calls[0], calls[1]);
    EXPECT_EQ((Args{"--title", "T", "--msgbox", text}), calls[0]);
    EXPECT_EQ((Args{"--title", "T", "--yesno", "Go?", "--yes-label", "OK", "--no-label", "Cancel"}), calls[1]);

    fakes.remove("kdialog");
    fakes.clearCalls();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(osShowNotice("T", "alone"));
    EXPECT_FALSE(installed.sink.noticeShown());
    EXPECT_EQ(OSAlertResult::OK, osShowOkCancelAlert("T", "Go?"));
    EXPECT_EQ("T: alone\nT: Go? [OK] / Cancel: OK\n", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(fakes.calls().empty());
    EXPECT_FALSE(testsupport::fileExists(fakes.file("touched")));
    EXPECT_TRUE(FakePrograms::noChildLeft());
}

}  // namespace desktopmessagesink_test
