#pragma once
// A POSIX thread handle with a start helper, and single-attempt
// compare-and-swap stores.
#include <pthread.h>

class ZMThreadHelper {
public:
    ZMThreadHelper() = default;
    // A thread that was started and not joined is detached.
    ~ZMThreadHelper();
    ZMThreadHelper(const ZMThreadHelper&) = delete;
    ZMThreadHelper& operator=(const ZMThreadHelper&) = delete;

    // [any] Starts a thread running fn(arg); true when it was created. A
    // previous thread of this handle that was not joined is detached first.
    bool startThread(void (*fn)(void*), void* arg);
    // [any] Not the started thread. Waits for the started thread; false when
    // none is running.
    bool join();
    bool isStarted() const { return started; }

    // [any] Store value into *p with one compare-and-swap against the value
    // just read (no retry): a store that loses a race leaves the other writer's
    // value. True when the store happened.
    static bool setValue(volatile int* p, int value);
    static bool setVolatileInt(volatile int* p, int value);

private:
    pthread_t handle{};
    bool started = false;
};
