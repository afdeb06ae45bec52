#pragma once
// Owners whose teardown order matters (the plug-in object and the members it
// destroys) report each step here, so that a test can record the order. With
// no observer installed, which is the case in the product, a report does
// nothing.
using ZMTeardownObserver = void (*)(void* context, const char* step);

// [main] Installs the observer with its context (null: none).
void ZMSetTeardownObserver(ZMTeardownObserver observer, void* context);

// [main] Reports a step to the installed observer.
void ZMNoteTeardown(const char* step);
