#pragma once
// Small number and clock helpers.

// a + rand() mod (b - a) when a < b, else a. Any thread.
int getRandomNumber(int a, int b);

// The smallest power of two not below n; 1 for n <= 1. 0 when that power
// does not fit an int (n above 2^30). Any thread.
int nextPow2(int n);

// Milliseconds since 1970 (seconds x 1000 + microseconds / 1000). Any thread.
long long getCurrentMilliSecond();

// Days since 1970 (seconds / 86400). Any thread.
long getCurrentDay();
