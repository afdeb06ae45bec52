#pragma once
// A message sink for tests: installed while alive, it records every notice
// and alert and answers alerts from a script (then with defaultAnswer).
#include "Platform/OS/OSMessageSink.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct RecordedMessage {
    enum class Kind { Notice, Alert };
    Kind kind;
    std::string title;
    std::string text;
};

class RecordingMessageSink final : public OSMessageSink {
public:
    RecordingMessageSink();
    ~RecordingMessageSink() override;
    RecordingMessageSink(const RecordingMessageSink&) = delete;
    RecordingMessageSink& operator=(const RecordingMessageSink&) = delete;

    void notice(std::string_view title, std::string_view text) override;
    OSAlertAnswer alert(std::string_view title, std::string_view text) override;

    // Answers for the next alerts, in order.
    void scriptAnswers(std::initializer_list<OSAlertAnswer> answers);

    std::vector<RecordedMessage> messages;
    OSAlertAnswer defaultAnswer = OSAlertAnswer::OK;
    // Runs inside the sink after a message was recorded (for re-entrance tests).
    std::function<void(const RecordedMessage&)> onMessage;

    // Texts of all recorded messages, in order.
    std::vector<std::string> texts() const;

private:
    std::deque<OSAlertAnswer> answers_;
    OSMessageSink* previous_;
};

}  // namespace testsupport
