#pragma once
// A char buffer with an ownership flag: an owned buffer is freed with the
// string. Copying is not allowed, so a buffer is never freed twice.

class ZMString {
public:
    // [any] No buffer, owned.
    ZMString();
    // [any] A new zero-filled buffer of size bytes (none for size 0 or less),
    // owned.
    explicit ZMString(int size);
    // [any] Takes buffer (allocated with new[]) and owns it.
    explicit ZMString(char* buffer);
    // [any] Takes buffer; frees it at the end only when owned.
    ZMString(char* buffer, bool owned);
    virtual ~ZMString();

    ZMString(const ZMString&) = delete;
    ZMString& operator=(const ZMString&) = delete;

    // [any] Replaces pointer and flag; the previous buffer is not freed.
    void assign(char* buffer, bool owned);

    char* buffer;
    bool owned;
};
