/*
 * Installs itself as the message sink and reinstalls the displaced one when destroyed. Each notice
 * or alert is appended to messages before onMessage runs. An alert then takes the next scripted
 * answer, or defaultAnswer once the queue is empty.
 */
#include "tests/support/RecordingMessageSink.h"

namespace testsupport {

RecordingMessageSink::RecordingMessageSink() : previous_(OSMessageSink::install(this)) {}

RecordingMessageSink::~RecordingMessageSink() {
    OSMessageSink::install(previous_);
}

void RecordingMessageSink::notice(std::string_view title, std::string_view text) {
    messages.push_back({RecordedMessage::Kind::Notice, std::string(title), std::string(text)});
    if (onMessage)
        onMessage(messages.back());
}

OSAlertAnswer RecordingMessageSink::alert(std::string_view title, std::string_view text) {
    messages.push_back({RecordedMessage::Kind::Alert, std::string(title), std::string(text)});
    if (onMessage)
        onMessage(RecordedMessage(messages.back()));
    if (answers_.empty())
        return defaultAnswer;
    const OSAlertAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

// Appends after any answers still queued, so repeated calls script the alerts in sequence.
void RecordingMessageSink::scriptAnswers(std::initializer_list<OSAlertAnswer> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

std::vector<std::string> RecordingMessageSink::texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages)
        out.push_back(m.text);
    return out;
}

}  // namespace testsupport
