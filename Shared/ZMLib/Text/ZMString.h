#pragma once
// A char buffer with an ownership flag: an owned buffer is freed with the
// string. Copying is not allowed, so a buffer is never freed twice.

class ZMString {
public:
    // No buffer, owned. Any thread.
    ZMString();
    // A new zero-filled buffer of size bytes (none for size 0 or less), owned.
    // Any thread.
    explicit ZMString(int size);
    // Takes buffer (allocated with new[]) and owns it. Any thread.
    explicit ZMString(char* buffer);
    // Takes buffer; frees it at the end only when owned. Any thread.
    ZMString(char* buffer, bool owned);
    virtual ~ZMString();

    ZMString(const ZMString&) = delete;
    ZMString& operator=(const ZMString&) = delete;

    // Replaces pointer and flag; the previous buffer is not freed. Any thread.
    void assign(char* buffer, bool owned);

    char* buffer;
    bool owned;
};
