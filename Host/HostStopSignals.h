#pragma once
// SIGINT and SIGTERM while a command runs: the handler only notes the
// signal in a flag, which the command polls to end its work as it would
// end on its own. Once the command begins that ending, release() gives the
// signals back their previous handling, so that another one ends the
// program at once.
#include <csignal>

class HostStopSignals {
public:
    // [main] Routes SIGINT and SIGTERM to the flag (cleared first).
    HostStopSignals();
    // [main] Restores the handling the signals had before.
    ~HostStopSignals();
    HostStopSignals(const HostStopSignals&) = delete;
    HostStopSignals& operator=(const HostStopSignals&) = delete;

    // [any] The signal noted so far (0: none).
    static int noted();
    // [any] The flag itself, for code that polls it.
    static const volatile std::sig_atomic_t* flag();
    // [main] Restores the previous handling now (the flag keeps its value).
    void release();

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    bool routed_ = false;
};
