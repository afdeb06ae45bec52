/*
 * Checks the process-wide message sink. osShowNotice and osShowOkCancelAlert go to whichever sink
 * is current, and OSMessageSink::install swaps in a new one and returns the sink it replaced. A
 * RecordingMessageSink becomes current when it is built and puts back the previous sink when it is
 * destroyed, so nested ones unwind in reverse order.
 */
#include "Platform/OS/OSMessageSink.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using testsupport::RecordedMessage;
using testsupport::RecordingMessageSink;

TEST(OSMessageSink, DefaultSinkWritesTitleAndTextToStandardError) {
    // The standard-error sink answers every question with the answer it was built with, here
    // Cancel, and prints that answer after the question.
    OSStderrMessageSink sink(OSAlertAnswer::Cancel);
    OSMessageSink* previous = OSMessageSink::install(&sink);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(osShowNotice("Stepcairn", "saving failed"));
    EXPECT_EQ(OSAlertResult::Cancel, osShowOkCancelAlert("Stepcairn", "Save?"));
    const std::string err = testing::internal::GetCapturedStderr();
    // The previous sink is put back before any expectation runs, so a failing check cannot leave
    // this local sink installed for later tests.
    OSMessageSink::install(previous);
    EXPECT_NE(std::string::npos, err.find("Stepcairn: saving failed\n"));
    EXPECT_NE(std::string::npos, err.find("Stepcairn: Save? [OK] / Cancel: Cancel\n"));
}

TEST(OSMessageSink, RecordsAndAnswersAsScriptedAndRefusesInvalidText) {
    RecordingMessageSink sink;
    sink.scriptAnswers({OSAlertAnswer::Cancel, OSAlertAnswer::OK});
    EXPECT_EQ(OSAlertResult::Cancel, osShowOkCancelAlert("T", "first"));
    EXPECT_EQ(OSAlertResult::OK, osShowOkCancelAlert("T", "second"));
    // Once the scripted answers are used up, a question gets the default answer OK.
    EXPECT_EQ(OSAlertResult::OK, osShowOkCancelAlert("T", "unscripted"));  // default answer
    EXPECT_TRUE(osShowNotice("T", "note"));
    EXPECT_FALSE(osShowNotice("T", "bad \xFF"));
    EXPECT_FALSE(osShowNotice("bad \xC3", "text"));
    EXPECT_EQ(OSAlertResult::NotShown, osShowOkCancelAlert("T", "\xED\xA0\x80"));
    // Only the three well-formed questions and the one good notice are recorded; the malformed
    // texts are refused (false or NotShown) and leave no entry.
    ASSERT_EQ(4u, sink.messages.size());
    EXPECT_EQ(RecordedMessage::Kind::Alert, sink.messages[0].kind);
    EXPECT_EQ(RecordedMessage::Kind::Notice, sink.messages[3].kind);
    EXPECT_EQ("note", sink.messages[3].text);
}

TEST(OSMessageSink, InstallingRestoresThePreviousSink) {
    OSMessageSink* outer = &OSMessageSink::current();
    {
        RecordingMessageSink a;
        {
            RecordingMessageSink b;
            EXPECT_EQ(&b, &OSMessageSink::current());
        }
        EXPECT_EQ(&a, &OSMessageSink::current());
    }
    EXPECT_EQ(outer, &OSMessageSink::current());
}
