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

    // Starts a thread running fn(arg); true when it was created. A previous
    // thread of this handle that was not joined is detached first. Any thread.
    bool startThread(void (*fn)(void*), void* arg);
    // Waits for the started thread; false when none is running. Any thread
    // other than the started one.
    bool join();
    bool isStarted() const { return started; }

    // Store value into *p with one compare-and-swap against the value just
    // read (no retry): a store that loses a race leaves the other writer's
    // value. True when the store happened. Any thread.
    static bool setValue(volatile int* p, int value);
    static bool setVolatileInt(volatile int* p, int value);

private:
    pthread_t handle{};
    bool started = false;
};
