#pragma once
// Where user-visible notices and OK/Cancel questions go. The process has one
// current sink; the default writes to standard error (the command-line host
// without a window), the host's window installs OSDesktopMessageSink, tests
// install a recording sink.
#include <string_view>

enum class OSAlertAnswer { OK, Cancel };

// Result of asking through the platform: the texts may be refused before any
// sink sees them (not convertible to a platform string).
enum class OSAlertResult { NotShown, OK, Cancel };

class OSMessageSink {
public:
    virtual ~OSMessageSink() = default;

    // A note-level notice with one "OK" button; returns without waiting.
    virtual void notice(std::string_view title, std::string_view text) = 0;

    // A note-level alert with "OK" (default) and "Cancel"; waits for the answer.
    virtual OSAlertAnswer alert(std::string_view title, std::string_view text) = 0;

    // [main] The sink messages go to now (the standard-error sink unless one
    // was installed).
    static OSMessageSink& current();

    // [main] Installs a sink (null: back to the standard-error sink); returns
    // the previous one, or null when that was the standard-error sink.
    static OSMessageSink* install(OSMessageSink* sink);
};

// Writes "title: text" lines to standard error. An alert cannot be answered
// on the command line: it is printed with its buttons and answered with the
// configured answer ("OK", the default button, unless told otherwise).
class OSStderrMessageSink final : public OSMessageSink {
public:
    explicit OSStderrMessageSink(OSAlertAnswer answer = OSAlertAnswer::OK) : answer_(answer) {}
    void notice(std::string_view title, std::string_view text) override;
    OSAlertAnswer alert(std::string_view title, std::string_view text) override;
    void setAnswer(OSAlertAnswer answer) { answer_ = answer; }

private:
    OSAlertAnswer answer_;
};

// [main] Shows a notice through the current sink. Returns false (and shows
// nothing) when the title or the text is not valid UTF-8.
bool osShowNotice(std::string_view title, std::string_view text);

// [main] Asks through the current sink; NotShown when the title or the text is
// not valid UTF-8.
OSAlertResult osShowOkCancelAlert(std::string_view title, std::string_view text);
