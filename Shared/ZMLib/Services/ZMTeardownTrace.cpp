/*
 * Keeps one observer and its context in file-level state; reports reach it only while one is
 * installed, and clearing the observer also drops the context.
 */
#include "Shared/ZMLib/Services/ZMTeardownTrace.h"

namespace {

ZMTeardownObserver s_observer = nullptr;
void* s_context = nullptr;

}  // namespace

void ZMSetTeardownObserver(ZMTeardownObserver observer, void* context) {
    s_observer = observer;
    s_context = observer ? context : nullptr;
}

void ZMNoteTeardown(const char* step) {
    if (s_observer)
        s_observer(s_context, step);
}
