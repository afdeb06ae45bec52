#pragma once
// The assertion handler a plug-in reports failed checks to, with the source
// name, the line and the text of the check. The default handler writes one
// line to standard error and lets the program go on; hosts and tests install
// their own.

using AAX_AssertionHandler = void (*)(const char* file, int line, const char* expression);

// [any] Reports a failed check to the installed handler.
void AAX_ReportAssertion(const char* file, int line, const char* expression);

// [main] Installs a handler (null: back to the default); returns the previous
// one, or null when that was the default.
AAX_AssertionHandler AAX_SetAssertionHandler(AAX_AssertionHandler handler);
