// Opening folders and addresses: what is taken and what is refused (the same
// with and without launching), the record, and xdg-open given the address as
// its one argument and collected after it ended.
#include "Platform/OS/OSDocumentOpen.h"

#include "Platform/OS/OSChildProcess.h"
#include "tests/support/FakePrograms.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using testsupport::FakePrograms;

namespace {

// Collects the openers started so far: true once all have ended (at most 10 s).
bool openersEnded() {
    // Polls every 5 ms for up to 10 s while reapStarted() reports openers still running, and
    // returns false if some are still running at the deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OSChildProcess::reapStarted() > 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        ::poll(nullptr, 0, 5);
    }
    return true;
}

// Turns launching on for one scope and off again at its end, so later tests go back to only
// recording requests.
struct LaunchingOn {
    LaunchingOn() { OSDocumentOpen::setLaunching(true); }
    ~LaunchingOn() { OSDocumentOpen::setLaunching(false); }
};

}  // namespace

// Per the table, absolute paths are taken even when they contain shell characters, as are http (in
// either case), https, file and mailto addresses. A leading dash, a relative path, any other
// scheme, and any newline, tab or DEL byte are refused.
TEST(OSDocumentOpen, TakesAbsolutePathsAndFourSchemesAndRefusesTheRestWithOneLine) {
    testsupport::RecordingMessageSink messages;
    struct Case {
        std::string address;
        bool taken;
    };
    const Case cases[] = {
        {"/a/Manual/", true},
        {"/b; touch x", true},
        {"https://example.org/a b;c", true},
        {"HTTP://example.org", true},
        {"file:///a/Manual/", true},
        {"mailto:someone@example.org", true},
        {"-x", false},
        {"Manual/", false},
        {"javascript:x", false},
        {"ftp://example.org", false},
        {"/a\nb", false},
        {"https://example.org/\x7f", false},
        {"/tab\there", false},
    };
    // Each case runs once without launching and once with it, which shows that the decision to
    // take or refuse an address does not depend on launching.
    for (const bool launching : {false, true}) {
        // Launching with no xdg-open on PATH: the refused start nothing, so
        // the only extra line would be the missing opener's.
        FakePrograms fakes(FakePrograms::Path::only);
        fakes.write("xdg-open", "exit 0\n");
        OSDocumentOpen::setLaunching(launching);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.address + (launching ? " (launching)" : ""));
            // Requests and messages are cleared so that each case counts only what it produced
            // itself.
            OSDocumentOpen::clearRequests();
            messages.messages.clear();
            EXPECT_EQ(c.taken, OSDocumentOpen::open(c.address));
            EXPECT_EQ(c.taken, OSDocumentOpen::isOpenable(c.address));
            // A taken address is recorded once, exactly as given; a refused one is not recorded.
            EXPECT_EQ(c.taken ? std::vector<std::string>{c.address} : std::vector<std::string>{},
                      OSDocumentOpen::requests());
            ASSERT_EQ(c.taken ? 0u : 1u, messages.messages.size());
            if (!c.taken) {
                const std::string& line = messages.messages[0].text;
                // The refusal line carries none of the address's newline, tab or DEL bytes, so one
                // refusal stays one line.
                EXPECT_EQ(std::string::npos, line.find_first_of("\n\t\x7f"));
                EXPECT_NE(std::string::npos, line.find("was not opened"));
            }
        }
        // Launching is switched off before waiting, so that only the openers started during the
        // launching pass have to be collected.
        OSDocumentOpen::setLaunching(false);
        EXPECT_TRUE(openersEnded());
    }
    // Empty: nothing, and no line.
    messages.messages.clear();
    // Unlike the other refusals, an empty address fails without any line.
    EXPECT_FALSE(OSDocumentOpen::open(""));
    EXPECT_TRUE(messages.messages.empty());
    OSDocumentOpen::clearRequests();
}

TEST(OSDocumentOpen, XdgOpenGetsTheAddressAsOneArgumentAndNoZombieStays) {
    FakePrograms fakes;
    testsupport::RecordingMessageSink messages;
    fakes.write("xdg-open", fakes.recordArguments());
    LaunchingOn launching;
    const std::string x = fakes.file("x");
    // Each address holds spaces, quotes, semicolons or a command substitution. Each must reach the
    // opener as a single argument, and the touch must never run.
    const std::vector<std::string> taken = {"/music/My Manual/", "/a \"quoted\" 'name'; echo no",
                                            "/b;$(touch " + x + ")", "https://example.org/a b;c"};
    for (const std::string& address : taken)
        EXPECT_TRUE(OSDocumentOpen::open(address)) << address;
    for (const char* refused : {"-x", "a\nb", "javascript:x"})
        EXPECT_FALSE(OSDocumentOpen::open(refused)) << refused;
    // All openers must have ended before their recorded arguments are read.
    ASSERT_TRUE(openersEnded());

    std::vector<std::vector<std::string>> calls = fakes.calls();
    std::vector<std::vector<std::string>> expected;
    for (const std::string& address : taken)
        expected.push_back({address});
    // Openers run at the same time, so the order of their calls is not fixed and both lists are
    // sorted before comparing.
    std::sort(calls.begin(), calls.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, calls);
    EXPECT_FALSE(testsupport::fileExists(x));
    // Each of the three refused addresses produced exactly one line.
    EXPECT_EQ(3u, messages.messages.size());
    // Every opener was collected: this process has no child left.
    errno = 0;
    // waitpid(-1, WNOHANG) fails with ECHILD only when the process has no children at all. An
    // uncollected opener would make it return that child's pid, or 0 if it were still running.
    EXPECT_EQ(-1, ::waitpid(-1, nullptr, WNOHANG));
    EXPECT_EQ(ECHILD, errno);
    OSDocumentOpen::clearRequests();
}

TEST(OSDocumentOpen, AMissingXdgOpenIsToldOnce) {
    FakePrograms fakes(FakePrograms::Path::only);
    testsupport::RecordingMessageSink messages;
    LaunchingOn launching;
    // With no xdg-open on PATH both opens fail, but only the first produces the line naming
    // xdg-utils.
    EXPECT_FALSE(OSDocumentOpen::open("/a/Manual/"));
    EXPECT_FALSE(OSDocumentOpen::open("/b/Manual/"));
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_NE(std::string::npos, messages.messages[0].text.find("xdg-utils"));
    OSDocumentOpen::clearRequests();
}
