#pragma once
// Value texts of effect parameters: every caller hands a buffer of
// kZMValueTextSize bytes, and every text goes into it through
// ZMFormatValueText, which never writes past it.

constexpr unsigned kZMValueTextSize = 32;

// [any] printf-style formatting into out (kZMValueTextSize bytes): the text is
// cut at kZMValueTextSize - 1 characters and always terminated. Returns the
// number of characters stored. A null out stores nothing, a null format an
// empty text; both give 0. Allocates nothing.
int ZMFormatValueText(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// [any] The percentage p into out (kZMValueTextSize bytes) with three
// significant figures: "%3.0f %%" when |p| >= 100, "%2.1f %%" when |p| >= 10,
// else "%1.2f %%".
void ZMPercentText(float p, char* out);
