/*
 * Pairs a raw char buffer with an owned flag so the destructor frees it with delete[] only when
 * owned; assign replaces both without freeing.
 */
#include "Shared/ZMLib/Text/ZMString.h"

ZMString::ZMString() : buffer(nullptr), owned(true) {}

ZMString::ZMString(int size) : buffer(size > 0 ? new char[size]() : nullptr), owned(true) {}

ZMString::ZMString(char* buffer) : buffer(buffer), owned(true) {}

ZMString::ZMString(char* buffer, bool owned) : buffer(buffer), owned(owned) {}

ZMString::~ZMString() {
    if (buffer && owned)
        delete[] buffer;
}

void ZMString::assign(char* newBuffer, bool newOwned) {
    buffer = newBuffer;
    owned = newOwned;
}
