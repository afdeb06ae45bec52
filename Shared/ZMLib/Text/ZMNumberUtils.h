#pragma once
// Small number and clock helpers.

// [any] a + rand() mod (b - a) when a < b, else a.
int getRandomNumber(int a, int b);

// [any] The smallest power of two not below n; 1 for n <= 1. 0 when that power
// does not fit an int (n above 2^30).
int nextPow2(int n);

// [any] Milliseconds since 1970 (seconds x 1000 + microseconds / 1000).
long long getCurrentMilliSecond();

// [any] Days since 1970 (seconds / 86400).
long getCurrentDay();
