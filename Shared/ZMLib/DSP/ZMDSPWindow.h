#pragma once
// Window reader over eight shared 257-point window tables (entries 0 to
// 255 hold the window, entry 256 repeats entry 255 as the upper neighbour
// for interpolation) and the Bessel function I0 behind the Kaiser window.
//
// A reader maps a position p to u = (p - start) x (1/size) x 255 and reads
// table[j] + (table[j + 1] - table[j]) x (u - j), j = int(u); positions
// from start to start + size cover the whole table. Users may read the
// table themselves through the public fields.
//
// Threads: the tables are filled once, thread-safely, by the first reader
// constructed (or by initWindows) and are read-only afterwards, from any
// thread. A reader belongs to one owner; its setters run where the owner
// runs (audio thread at grain starts).

constexpr int kWindowPoints = 256;
constexpr int kWindowTableSize = kWindowPoints + 1;

enum ZMDSPWindowTypes : int {
    kWindowTri = 0,
    kWindowHann = 1,
    kWindowSine = 2,
    kWindowTri5Percent = 3,
    kWindowTukey = 4,
    kWindowBlackmanHarris = 5,
    kWindowKaiser = 6,
    kWindowConst1 = 7,
};

extern float triwindow[kWindowTableSize];
extern float hannwindow[kWindowTableSize];
extern float sinewindow[kWindowTableSize];
extern float tri5percent[kWindowTableSize];
extern float tukeywindow[kWindowTableSize];
extern float blackmanharriswindow[kWindowTableSize];
extern float kaiserwindow[kWindowTableSize];
extern float const1window[kWindowTableSize];

// [any] Modified Bessel function of the first kind, order 0, by its power
// series in single precision.
float I0(float x);

class ZMDSPWindow {
public:
    // [main] Fills the tables on first use, then selects triwindow with start 0
    // and the given size (a size that is negative as an int becomes the start,
    // with size 0).
    explicit ZMDSPWindow(unsigned size);

    // [audio] Same start, size and reciprocal rule as the constructor.
    void setSize(unsigned size);
    // [audio] Selects the table of a type; a type outside 0 to 7 keeps the
    // current table.
    void setWindowType(ZMDSPWindowTypes type);
    // [audio] Points the reader at a table of 257 floats.
    void setTable(const float* t) { table = t; }

    // [audio] Window value at a position, the table index kept inside 0 to 255.
    float getValue(float position) const {
        float u = (position - static_cast<float>(start)) * static_cast<float>(invSize) * 255.0f;
        if (!(u > 0.0f))
            u = 0.0f;
        if (u > 255.0f)
            u = 255.0f;
        const int j = static_cast<int>(u);
        return table[j] + (table[j + 1] - table[j]) * (u - static_cast<float>(j));
    }

    // [any] Fills the eight tables once per process.
    static void initWindows();
    // [any] The table of a type, or null outside 0 to 7.
    static const float* tableForType(int type);

    const float* table;
    int start;
    int size;
    double invSize;  // 1 / |size - start| (0 for an empty span)
};
