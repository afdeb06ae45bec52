/*
 * Tests the message box helpers against a recording sink. ZMMSGBOX and MBREAKT show notices titled
 * with the application name, while ZMMSGBOXOKAY and MBREAKABORT ask OK/Cancel questions and return
 * the scripted answer. The fixture sets the application name for each test and captures every
 * message. Further tests cover the length limit, the guard against a notice raised while another
 * is shown, and texts or titles that are not valid UTF-8.
 */
#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::RecordedMessage;
using testsupport::RecordingMessageSink;
using testsupport::ScopedZMLIBValues;

namespace {

class ZMMSGBOXTest : public testing::Test {
protected:
    ScopedZMLIBValues values{"Stepcairn"};
    RecordingMessageSink sink;
};

}  // namespace

TEST_F(ZMMSGBOXTest, ShowsTheFormattedTextAsANoticeTitledWithTheApplicationName) {
    // printf-style formatting: the tab passes through and %s is replaced by the name.
    ZMMSGBOX("\t This is no valid %s format!", ZMLIB::getApplicationName());
    // MBREAKT takes plain text and is shown as a second notice.
    MBREAKT("Wrong Preset Format!");
    ASSERT_EQ(2u, sink.messages.size());
    EXPECT_EQ(RecordedMessage::Kind::Notice, sink.messages[0].kind);
    EXPECT_EQ("Stepcairn", sink.messages[0].title);
    EXPECT_EQ("\t This is no valid Stepcairn format!", sink.messages[0].text);
    EXPECT_EQ("Wrong Preset Format!", sink.messages[1].text);
}

TEST_F(ZMMSGBOXTest, LongTextsAreCutTo8191Characters) {
    std::string longText(9000, 'x');
    for (std::size_t i = 0; i < longText.size(); i += 97)
        longText[i] = 'a' + static_cast<char>(i % 26);
    // 9000 characters with scattered letters, so a wrong cut point shows as a mismatch; notices
    // and questions both keep exactly the first 8191.
    ZMMSGBOX("%s", longText.c_str());
    ZMMSGBOXOKAY("%s", longText.c_str());
    ZMMSGBOX("short %d", 8191);
    ASSERT_EQ(3u, sink.messages.size());
    EXPECT_EQ(longText.substr(0, 8191), sink.messages[0].text);
    EXPECT_EQ(longText.substr(0, 8191), sink.messages[1].text);
    EXPECT_EQ("short 8191", sink.messages[2].text);
}

TEST_F(ZMMSGBOXTest, AMessageBoxRaisedWhileOneIsShownShowsNothing) {
    int nested = 0;
    // The callback runs while "outer" is being shown, so messages raised here are nested.
    sink.onMessage = [&](const RecordedMessage& m) {
        if (m.text != "outer")
            return;
        ++nested;
        ZMMSGBOX("inner %d", nested);         // swallowed
        ZMMSGBOXOKAY("question %d", nested);  // no guard: shown
    };
    ZMMSGBOX("outer");
    EXPECT_EQ(1, nested);
    EXPECT_EQ((std::vector<std::string>{"outer", "question 1"}), sink.texts());
    // The guard is released once the outer notice returns, so a later notice shows again.
    ZMMSGBOX("after");
    EXPECT_EQ("after", sink.messages.back().text);
}

TEST_F(ZMMSGBOXTest, OkCancelQuestionsAnswerTheUsersChoice) {
    struct Case {
        OSAlertAnswer answer;
        bool okay;
        int abort;
    };
    const Case cases[] = {{OSAlertAnswer::OK, true, 1}, {OSAlertAnswer::Cancel, false, 0}};
    for (const Case& c : cases) {
        // One scripted answer per question: OK gives true and 1, Cancel gives false and 0.
        sink.scriptAnswers({c.answer, c.answer});
        EXPECT_EQ(c.okay, ZMMSGBOXOKAY("Do you want to save the %s ?", "MIDI Prg List"));
        EXPECT_EQ(c.abort, MBREAKABORT("Continue?"));
    }
    ASSERT_EQ(4u, sink.messages.size());
    EXPECT_EQ(RecordedMessage::Kind::Alert, sink.messages[0].kind);
    EXPECT_EQ("Do you want to save the MIDI Prg List ?", sink.messages[0].text);
    EXPECT_EQ("Stepcairn", sink.messages[0].title);
}

TEST_F(ZMMSGBOXTest, TextsThatAreNotUtf8AreNotShownAndAQuestionAnswersOK) {
    // With Cancel as the default, a true or 1 below shows that invalid-text questions answer OK
    // without asking the sink.
    sink.defaultAnswer = OSAlertAnswer::Cancel;
    ZMMSGBOX("bad byte \xFF here");
    MBREAKT("\xC3");
    EXPECT_EQ(1, MBREAKABORT("\xED\xA0\x80 surrogate"));
    EXPECT_TRUE(ZMMSGBOXOKAY("%s", "\xC0\xAF"));
    {
        // A title that is not valid UTF-8 blocks both the notice and the question, even with valid
        // text.
        ScopedZMLIBValues badTitle("Step\xFF"
                                   "cairn");
        ZMMSGBOX("fine text");
        EXPECT_EQ(1, MBREAKABORT("fine text"));
    }
    EXPECT_TRUE(sink.messages.empty());
    // Valid two-byte UTF-8 is shown unchanged.
    ZMMSGBOX("caf\xC3\xA9");
    ASSERT_EQ(1u, sink.messages.size());
    EXPECT_EQ("caf\xC3\xA9", sink.messages[0].text);
}
