#pragma once
// The four message functions: every user-visible failure and every question
// to the user goes through them. The title is always ZMLIB::applicationName;
// texts are UTF-8, and a title or text that is not valid UTF-8 is not shown.

// [main] printf-style; the formatted text is cut at 8191 characters and shown
// with MBREAKT. A ZMMSGBOX called while another one is formatting or showing
// its text shows nothing.
void ZMMSGBOX(const char* format, ...) __attribute__((format(printf, 1, 2)));

// [main] A notice with one "OK" button; returns without waiting.
void MBREAKT(const char* text);

// [main] An alert with "OK" (default) and "Cancel"; waits. 1 for "OK", 0
// otherwise; 1 when the texts could not be shown.
int MBREAKABORT(const char* text);

// [main] printf-style like ZMMSGBOX (same bound, no re-entrance guard), asked
// with MBREAKABORT; true when the user chose "OK".
bool ZMMSGBOXOKAY(const char* format, ...) __attribute__((format(printf, 1, 2)));
