// Generates Shared/ZMLib/DSP/ZMWaveTableData.cpp: the nine single-cycle
// oscillator tables (1024 points plus a wrap point) and their step tables.
//
//   wavetable_gen [OUTPUT.cpp]      writes the data file (stdout without a path)
//   wavetable_gen --report          prints how each designed table meets its
//                                   marks instead
//
// Four tables follow closed rules (sine and the three ring-modulator
// shapes). The other five are designed as band-limited cycles: each starts
// from a continuous model shape (exponential saw, drooping square, skewed
// triangle), whose Fourier series is cut at the table's harmonic limit and
// tapered by a raised-cosine window. The harmonic coefficients are then
// moved by the smallest amount (least squares over the coefficients, so
// the change stays inside the band) that makes the cycle pass exactly
// through its marked values and gives it zero slope at its marked maximum or
// minimum; a few further marks of the design keep the samples next to a
// sharp edge on the model's course. Nothing above the limit is ever added,
// so the tables stay band-limited. The model parameters were chosen so
// that the corrections stay small and saw, square and triangle keep their
// mean absolute levels (the report prints both).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int N = 1024;
constexpr int kTables = 9;
constexpr double kPi = std::numbers::pi;
// The model shapes are sampled this many times per table point for their
// Fourier coefficients.
constexpr int kModelOversampling = 16;

struct Mark {
    int index;
    double value;
};

enum class Extreme { None, Max, Min };

struct ExtremeMark {
    int index;
    Extreme kind;
};

struct Design {
    const char* name;
    int table;
    int harmonicLimit;
    // Taper of the series: coefficient k is scaled by
    // 0.5 (1 + cos(pi k / (limit + 1)))^taperPower (0 = no taper).
    double taperPower;
    std::function<double(double)> model;  // one cycle, u in [0, 1)
    std::vector<Mark> marks;
    std::vector<ExtremeMark> extremes;
    double meanAbs;  // mean absolute level the table is meant to have (report only; 0: none)
    // Taper of the corrections (same form as taperPower): a higher power
    // keeps each correction a smooth, local bump.
    double correctionTaper = 1.0;
    // Time constant, in table points, of an analog-style one-pole smoothing
    // applied to the model before its series is taken (0 = none).
    double rcTau = 0.0;
};

// Harmonic coefficients: a[0] is the mean, a[k], b[k] the cosine and sine
// amplitudes of harmonic k.
struct Series {
    std::vector<double> a, b;
};

double taperAt(int k, int limit, double power);

Series modelSeries(const Design& d) {
    const int m = N * kModelOversampling;
    std::vector<double> x(m);
    for (int i = 0; i < m; ++i)
        x[i] = d.model((i + 0.5) / m);
    if (d.rcTau > 0.0) {
        // Steady state of the periodic input: three cycles settle it.
        const double k = 1.0 - std::exp(-1.0 / (d.rcTau * kModelOversampling));
        double y = x[m - 1];
        std::vector<double> out(m);
        for (int cycle = 0; cycle < 3; ++cycle) {
            for (int i = 0; i < m; ++i) {
                y += (x[i] - y) * k;
                out[i] = y;
            }
        }
        x = out;
    }
    Series s{std::vector<double>(d.harmonicLimit + 1), std::vector<double>(d.harmonicLimit + 1)};
    for (int k = 0; k <= d.harmonicLimit; ++k) {
        double sa = 0.0, sb = 0.0;
        for (int i = 0; i < m; ++i) {
            const double th = 2.0 * kPi * k * (i + 0.5) / m;
            sa += x[i] * std::cos(th);
            sb += x[i] * std::sin(th);
        }
        const double scale = (k == 0) ? 1.0 / m : 2.0 / m;
        const double taper = taperAt(k, d.harmonicLimit, d.taperPower);
        s.a[k] = sa * scale * taper;
        s.b[k] = sb * scale * taper;
    }
    return s;
}

// Value (order 0) or slope (order 1) of the series at table index i.
double evaluate(const Series& s, double i, int order) {
    double v = 0.0;
    for (std::size_t k = 0; k < s.a.size(); ++k) {
        const double w = 2.0 * kPi * static_cast<double>(k) / N;
        const double th = w * i;
        if (order == 0)
            v += s.a[k] * std::cos(th) + s.b[k] * std::sin(th);
        else
            v += w * (-s.a[k] * std::sin(th) + s.b[k] * std::cos(th));
    }
    return v;
}

std::vector<double> synthesize(const Series& s) {
    std::vector<double> y(N);
    for (int i = 0; i < N; ++i)
        y[i] = evaluate(s, i, 0);
    return y;
}

// Solves the small dense system m x = r in place (partial pivoting).
std::vector<double> solve(std::vector<std::vector<double>> m, std::vector<double> r) {
    const std::size_t n = r.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t i = c + 1; i < n; ++i)
            if (std::fabs(m[i][c]) > std::fabs(m[p][c]))
                p = i;
        std::swap(m[c], m[p]);
        std::swap(r[c], r[p]);
        for (std::size_t i = c + 1; i < n; ++i) {
            const double f = m[i][c] / m[c][c];
            for (std::size_t j = c; j < n; ++j)
                m[i][j] -= f * m[c][j];
            r[i] -= f * r[c];
        }
    }
    std::vector<double> x(n);
    for (std::size_t c = n; c-- > 0;) {
        double v = r[c];
        for (std::size_t j = c + 1; j < n; ++j)
            v -= m[c][j] * x[j];
        x[c] = v / m[c][c];
    }
    return x;
}

// One linear condition on the series: sum over k of ca[k] a[k] + cb[k] b[k]
// equals target.
struct Condition {
    std::vector<double> ca, cb;
    double target;
};

Condition valueCondition(int limit, double i, int order, double target) {
    Condition c{std::vector<double>(limit + 1), std::vector<double>(limit + 1), target};
    for (int k = 0; k <= limit; ++k) {
        const double w = 2.0 * kPi * k / N;
        const double th = w * i;
        if (order == 0) {
            c.ca[k] = std::cos(th);
            c.cb[k] = std::sin(th);
        } else {
            c.ca[k] = -w * std::sin(th);
            c.cb[k] = w * std::cos(th);
        }
    }
    return c;
}

double taperAt(int k, int limit, double power) {
    if (power <= 0.0)
        return 1.0;
    return std::pow(0.5 * (1.0 + std::cos(kPi * k / (limit + 1))), power);
}

// Smallest change of the coefficients, each weighted by the correction
// taper, that meets every condition.
void applyConditions(Series& s, const std::vector<Condition>& conds, double correctionTaper) {
    const std::size_t n = conds.size();
    const int limit = static_cast<int>(s.a.size()) - 1;
    std::vector<double> w(s.a.size());
    for (int k = 0; k <= limit; ++k)
        w[k] = taperAt(k, limit, correctionTaper);
    std::vector<std::vector<double>> g(n, std::vector<double>(n));
    std::vector<double> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        double have = 0.0;
        for (std::size_t k = 0; k < s.a.size(); ++k)
            have += conds[i].ca[k] * s.a[k] + conds[i].cb[k] * s.b[k];
        r[i] = conds[i].target - have;
        for (std::size_t j = 0; j < n; ++j) {
            double v = 0.0;
            for (std::size_t k = 0; k < s.a.size(); ++k)
                v += w[k] * (conds[i].ca[k] * conds[j].ca[k] + conds[i].cb[k] * conds[j].cb[k]);
            g[i][j] = v;
        }
    }
    const std::vector<double> lambda = solve(g, r);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < s.a.size(); ++k) {
            s.a[k] += lambda[i] * w[k] * conds[i].ca[k];
            s.b[k] += lambda[i] * w[k] * conds[i].cb[k];
        }
    }
}

struct Result {
    std::vector<double> values;
    double largestChange = 0.0;
};

Result design(const Design& d) {
    Series s = modelSeries(d);
    const std::vector<double> start = synthesize(s);
    std::vector<double> y = start;
    std::vector<Condition> conds;
    for (const Mark& m : d.marks)
        conds.push_back(valueCondition(d.harmonicLimit, m.index, 0, m.value));
    for (const ExtremeMark& e : d.extremes)
        conds.push_back(valueCondition(d.harmonicLimit, e.index, 1, 0.0));
    applyConditions(s, conds, d.correctionTaper);
    y = synthesize(s);
    Result r;
    r.values = y;
    for (int i = 0; i < N; ++i)
        r.largestChange = std::max(r.largestChange, std::fabs(y[i] - start[i]));
    return r;
}

// Model shapes. Edges sit half a sample before index 0 (u = -0.5 / N).

double wrapUnit(double u) {
    u -= std::floor(u);
    return u;
}

// Sawtooth whose ramp falls exponentially from its reset.
double expSaw(double u, double edge, double top, double bottom, double rate) {
    const double t = wrapUnit(u - edge);
    const double e = std::exp(-rate * t);
    const double e1 = std::exp(-rate);
    // top at t = 0, bottom at t = 1
    return bottom + (top - bottom) * (e - e1) / (1.0 - e1);
}

// Square whose plateaus droop exponentially from each edge.
double droopSquare(double u, double riseEdge, double fallEdge, double level, double rate) {
    const double t = wrapUnit(u - riseEdge);
    const double half = wrapUnit(fallEdge - riseEdge);
    if (t < half)
        return level * std::exp(-rate * t);
    return -level * std::exp(-rate * (t - half));
}

// Triangle through (zero0, 0), (peak, h), (zero1, 0), (trough, -h).
double skewTriangle(double u, double zero0, double peak, double zero1, double trough, double h) {
    const double t = wrapUnit(u - zero0);
    const double p = wrapUnit(peak - zero0), z = wrapUnit(zero1 - zero0), q = wrapUnit(trough - zero0);
    if (t < p)
        return h * t / p;
    if (t < z)
        return h * (z - t) / (z - p);
    if (t < q)
        return -h * (t - z) / (q - z);
    return -h * (1.0 - t) / (1.0 - q);
}

// Cycle through knots joined by cubic Hermite segments. A knot has a
// position in table points, values just before and after it (different at
// an edge) and slopes (per point) on either side.
struct Knot {
    double pos, valueBefore, valueAfter, slopeBefore, slopeAfter;
};

double knotShape(double u, const std::vector<Knot>& knots) {
    const double x = u * N;
    const std::size_t n = knots.size();
    for (std::size_t j = 0; j < n; ++j) {
        const Knot& a = knots[j];
        const Knot& b = knots[(j + 1) % n];
        double span = b.pos - a.pos;
        if (span <= 0.0)
            span += N;
        double t = x - a.pos;
        if (t < 0.0)
            t += N;
        if (t >= span)
            continue;
        const double s = t / span;
        const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
        const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
        return h00 * a.valueAfter + h10 * span * a.slopeAfter + h01 * b.valueBefore + h11 * span * b.slopeBefore;
    }
    return 0.0;
}

std::vector<Design> designs() {
    std::vector<Design> d;

    // Saw: an exponentially falling ramp with a reset between points 1023
    // and 0, reaching up to the harmonic below the Nyquist point; its marks
    // describe an edge one point wide. The samples next to the edge are
    // held on the ramp so that point 1022 stays the lowest one.
    auto sawModel = [](double u) { return expSaw(u, -0.6 / N, 1.0217, -0.8027, 0.7292); };
    Design saw{"saw",
               0,
               511,
               0.0,
               sawModel,
               {{0, 0.98145},
                {1, 0.99997},
                {256, 0.43338},
                {512, -0.055786},
                {768, -0.46344},
                {1022, -0.80069},
                {1023, -0.48764}},
               {},
               0.45050138,
               0.0};
    for (int j = 1; j <= 12; ++j) {
        saw.marks.push_back({1022 - j, sawModel((1022.0 - j) / N) + 0.0003});
        saw.marks.push_back({1 + j, sawModel((1.0 + j) / N) - 0.0215});
    }
    d.push_back(saw);

    // Square: plateaus drooping exponentially from each edge, edges between
    // points 1023 and 0 and between 511 and 512; the point before the
    // falling edge mirrors point 1023.
    d.push_back({"square",
                 2,
                 511,
                 0.0,
                 [](double u) { return droopSquare(u, -0.5 / N, 0.5 - 0.5 / N, 0.9983, 0.7294); },
                 {{0, 0.99796}, {256, 0.8316}, {511, 0.69345}, {512, -0.99814}, {768, -0.83176}, {1023, -0.69363}},
                 {},
                 0.83637053,
                 0.0});

    // Triangle: a skewed triangle (zero near 0 and 511.45, corners at 278
    // and 791) whose corners are rounded by the tapered series.
    d.push_back({"triangle",
                 3,
                 64,
                 1.0,
                 [](double u) { return skewTriangle(u, -0.94 / N, 278.0 / N, 511.45 / N, 791.0 / N, 0.9268); },
                 {{0, 0.003143}, {256, 0.85342}, {278, 0.91931}, {512, -0.002197}, {768, -0.85254}, {791, -0.91937}},
                 {{278, Extreme::Max}, {791, Extreme::Min}},
                 0.46326768});

    // Square (alias): the drooping square through a one-pole smoothing of
    // 2.6 points, so each edge settles into its plateau about 19 points on.
    Design squareAlias{"square alias",
                       4,
                       160,
                       1.0,
                       [](double u) { return droopSquare(u, 1022.1 / N, 510.25 / N, 1.0, 0.72); },
                       {{0, 0.12726},
                        {19, 0.99765},
                        {256, 0.84479},
                        {512, -0.067902},
                        {531, -0.99762},
                        {768, -0.84497},
                        {1023, -0.18124}},
                       {{19, Extreme::Max}, {531, Extreme::Min}},
                       0.0};
    squareAlias.rcTau = 2.6;
    d.push_back(squareAlias);

    // Saw (alias): a ramp with a rounded top at point 5 and a rounded bottom
    // at 953 that rises slowly into a steep edge at 1023.4.
    const std::vector<Knot> sawAliasKnots = {
        {1023.4, -0.33, 0.6, 0.012, 0.12},         {5, 0.99664, 0.99664, 0.03, -0.0012},
        {256, 0.596, 0.596, -0.0022, -0.0022},     {512, -0.0733, -0.0733, -0.0025, -0.0025},
        {768, -0.6248, -0.6248, -0.0016, -0.0016}, {953, -0.7625, -0.7625, -0.0015, 0.002},
    };
    d.push_back({"saw alias",
                 5,
                 320,
                 1.0,
                 [sawAliasKnots](double u) { return knotShape(u, sawAliasKnots); },
                 {{0, 0.20563},
                  {5, 0.99664},
                  {256, 0.59613},
                  {512, -0.073334},
                  {768, -0.62482},
                  {953, -0.76251},
                  {1023, -0.28271}},
                 {{5, Extreme::Max}, {953, Extreme::Min}},
                 0.0});
    return d;
}

// Tables that follow closed rules.
std::vector<double> ruleTable(int table) {
    std::vector<double> y(N);
    for (int i = 0; i < N; ++i) {
        switch (table) {
        case 1:
            y[i] = std::sin(2.0 * kPi * i / N);
            break;
        case 6:
            y[i] = 1.0 - i / 512.0;
            break;
        case 7:
            y[i] = i < 512 ? 1.0 : -1.0;
            break;
        case 8:
            y[i] = i <= 256 ? i / 256.0 : (i <= 768 ? (512.0 - i) / 256.0 : (i - 1024.0) / 256.0);
            break;
        default:
            break;
        }
    }
    return y;
}

double meanAbs(const std::vector<float>& t) {
    double s = 0.0;
    for (int i = 0; i < N; ++i)
        s += std::fabs(t[i]);
    return s / N;
}

void report(const Design& d, const Result& r) {
    std::vector<float> t(r.values.begin(), r.values.end());
    std::printf("%s (table %d): harmonic limit %d, largest change from the model %.5f\n", d.name, d.table,
                d.harmonicLimit, r.largestChange);
    for (const Mark& m : d.marks)
        std::printf("  [%4d] %.6f (mark %.6f)\n", m.index, t[m.index], m.value);
    int imax = 0, imin = 0;
    for (int i = 1; i < N; ++i) {
        if (t[i] > t[imax])
            imax = i;
        if (t[i] < t[imin])
            imin = i;
    }
    std::printf("  maximum %.6f at %d, minimum %.6f at %d\n", t[imax], imax, t[imin], imin);
    if (d.meanAbs > 0.0)
        std::printf("  mean |x| %.6f (mark %.6f)\n", meanAbs(t), d.meanAbs);
}

void writeArray(std::FILE* out, const char* name, const std::vector<std::vector<float>>& tables) {
    std::fprintf(out, "const float %s[kWaveTableCount][kWaveTableSize] = {\n", name);
    for (const auto& t : tables) {
        std::fprintf(out, "    {");
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (i % 6 == 0)
                std::fprintf(out, "\n        ");
            char number[32];
            std::snprintf(number, sizeof(number), "%.9g", static_cast<double>(t[i]));
            const bool plain = std::strpbrk(number, ".e") == nullptr;
            std::fprintf(out, "%s%sf,%s", number, plain ? ".0" : "", (i % 6 == 5) ? "" : " ");
        }
        std::fprintf(out, "\n    },\n");
    }
    std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
    const bool reportOnly = argc > 1 && std::strcmp(argv[1], "--report") == 0;
    std::vector<std::vector<float>> tables(kTables, std::vector<float>(N + 1));
    for (int t : {1, 6, 7, 8}) {
        const std::vector<double> y = ruleTable(t);
        for (int i = 0; i < N; ++i)
            tables[t][i] = static_cast<float>(y[i]);
    }
    for (const Design& d : designs()) {
        const Result r = design(d);
        if (reportOnly)
            report(d, r);
        for (int i = 0; i < N; ++i)
            tables[d.table][i] = static_cast<float>(r.values[i]);
    }
    if (reportOnly)
        return 0;

    std::vector<std::vector<float>> steps(kTables, std::vector<float>(N + 1));
    for (int t = 0; t < kTables; ++t) {
        tables[t][N] = tables[t][0];
        for (int i = 0; i < N; ++i)
            steps[t][i] = tables[t][i + 1] - tables[t][i];
        const bool ringModulator = t >= 6;
        const bool alias = (t == 4 || t == 5);
        if (alias)
            steps[t][N - 1] = -tables[t][N - 1];
        steps[t][N] = ringModulator ? 0.0f : steps[t][0];
    }

    std::FILE* out = stdout;
    if (argc > 1) {
        out = std::fopen(argv[1], "w");
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    }
    std::fprintf(out, "// Generated by tools/wavetable_gen.cpp; do not edit. Regenerate with\n"
                      "//   wavetable_gen Shared/ZMLib/DSP/ZMWaveTableData.cpp\n"
                      "#include \"Shared/ZMLib/DSP/ZMWaveTables.h\"\n\n");
    writeArray(out, "audiotable", tables);
    std::fprintf(out, "\n");
    writeArray(out, "audiotablestep", steps);
    if (out != stdout && std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
