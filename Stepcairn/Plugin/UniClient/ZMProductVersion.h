#pragma once
// The product's version, "major.minor.patch", as the build's project
// declaration gives it: the about box and the command line both show it.
//
// Threads: any.

// [any] The version text, e.g. "1.0.4".
const char* zmProductVersion();
