#include "Host/HostStopSignals.h"

namespace {

// The signal that asked the running command to stop (0: none). Only the
// handler writes it while the command runs.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void onStopSignal(int signal) {
    g_stopSignal = signal;
}

}  // namespace

HostStopSignals::HostStopSignals() {
    g_stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
    routed_ = true;
}

HostStopSignals::~HostStopSignals() {
    release();
}

void HostStopSignals::release() {
    if (!routed_)
        return;
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    routed_ = false;
}

int HostStopSignals::noted() {
    return g_stopSignal;
}

const volatile std::sig_atomic_t* HostStopSignals::flag() {
    return &g_stopSignal;
}
