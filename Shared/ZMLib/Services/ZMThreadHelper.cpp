/*
 * Starts POSIX threads through a heap record that carries the function and argument, and tracks
 * whether the handle holds a thread that is neither joined nor detached. Also wraps a single
 * compare-and-swap.
 */
#include "Shared/ZMLib/Services/ZMThreadHelper.h"

#include <new>

namespace {

struct ThreadStart {
    void (*fn)(void*);
    void* arg;
};

void* runThread(void* p) {
    // The record is copied and freed before fn runs, so startThread does not have to keep it
    // alive.
    ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.fn(start.arg);
    return nullptr;
}

}  // namespace

ZMThreadHelper::~ZMThreadHelper() {
    if (started)
        pthread_detach(handle);
}

bool ZMThreadHelper::startThread(void (*fn)(void*), void* arg) {
    if (!fn)
        return false;
    if (started) {
        pthread_detach(handle);
        started = false;
    }
    auto* start = new (std::nothrow) ThreadStart{fn, arg};
    if (!start)
        return false;
    if (pthread_create(&handle, nullptr, runThread, start) != 0) {
        // When creation fails no thread will free the record, so it is freed here.
        delete start;
        return false;
    }
    started = true;
    return true;
}

bool ZMThreadHelper::join() {
    if (!started)
        return false;
    // started is cleared before the join, so a failed join still leaves the handle not started.
    started = false;
    return pthread_join(handle, nullptr) == 0;
}

bool ZMThreadHelper::setValue(volatile int* p, int value) {
    if (!p)
        return false;
    // If *p changes between this read and the swap, the swap fails and false is returned.
    int seen = *p;
    return __atomic_compare_exchange_n(p, &seen, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

bool ZMThreadHelper::setVolatileInt(volatile int* p, int value) {
    return setValue(p, value);
}
