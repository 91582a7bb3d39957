#include "ops/dither_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ops/run_on_threads.h"

namespace {

// The eigenvalues and eigenvectors (columns of v) of a symmetric 3 x 3
// matrix, by Jacobi rotations.
void SymmetricEigen(double a[3][3], double values[3], double v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1 : 0;
    for (int sweep = 0; sweep < 32; ++sweep)
    {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off <= 1e-30 * (a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2]) || off == 0)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q)
            {
                if (a[p][q] == 0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k)
                {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k)
                {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    for (int i = 0; i < 3; ++i)
        values[i] = a[i][i];
}

// A symmetric form in six values: 00, 11, 22, 01, 02, 12.
inline double FormOf(const double* f, const double* a, const double* b)
{
    return f[0] * a[0] * b[0] + f[1] * a[1] * b[1] + f[2] * a[2] * b[2] + f[3] * (a[0] * b[1] + a[1] * b[0]) +
           f[4] * (a[0] * b[2] + a[2] * b[0]) + f[5] * (a[1] * b[2] + a[2] * b[1]);
}

inline void FormTimes(const double* f, const double* a, double* out)
{
    out[0] = f[0] * a[0] + f[3] * a[1] + f[4] * a[2];
    out[1] = f[3] * a[0] + f[1] * a[1] + f[5] * a[2];
    out[2] = f[4] * a[0] + f[5] * a[1] + f[2] * a[2];
}

// The response along one axis of n pixels of each Gaussian to an impulse
// at q: for each q, 2R + 1 values from q - R to q + R (symmetric padding
// folds what falls outside back in). Positions with the same responses
// share a class, and so their two-dimensional responses.
struct AxisResponses
{
    AxisResponses(const EyeModel& eye, int n)
    {
        const int R = eye.radius, S = 2 * R + 1;
        const size_t G = eye.gaussians.size();
        std::vector<double> win(static_cast<size_t>(n) * G * S, 0.0);
        for (size_t k = 0; k < G; ++k)
            for (int p = 0; p < n; ++p)
                for (int t = 0; t < S; ++t)
                {
                    const int q = ReflectIndex(p + t - R, n);
                    // Within reach: with n at least R one fold at most, below R |p - q| < n.
                    win[(static_cast<size_t>(q) * G + k) * S + static_cast<size_t>(p - q + R)] +=
                        eye.gaussians[k].taps[static_cast<size_t>(t)];
                }
        classOf.resize(static_cast<size_t>(n));
        const size_t each = G * S;
        for (int q = 0; q < n; ++q)
        {
            const double* mine = win.data() + static_cast<size_t>(q) * each;
            int found = -1;
            for (size_t c = 0; c < classes.size() / each && found < 0; ++c)
                if (std::equal(mine, mine + each, classes.begin() + static_cast<std::ptrdiff_t>(c * each)))
                    found = static_cast<int>(c);
            if (found < 0)
            {
                found = static_cast<int>(classes.size() / each);
                classes.insert(classes.end(), mine, mine + each);
            }
            classOf[static_cast<size_t>(q)] = found;
        }
        count = static_cast<int>(classes.size() / each);
    }
    std::vector<int> classOf;
    std::vector<double> classes; // per class, per Gaussian, S values
    int count = 0;
};

// One rectangle of the picture searched on its own: its pixels inside core
// change, the others (the pixels that reach the core, which the model of
// the rectangle gets exactly) stay.
class Region
{
public:
    Region(const DitherSearch& search, const EyeModel& eye, int x0, int y0, int w, int h, int* indices)
        : search(search), eye(eye), x0(x0), y0(y0), w(w), h(h), indices(indices), R(eye.radius), S(2 * eye.radius + 1)
    {
    }

    // Searches the core; false when stopped.
    bool Run(int cx0, int cy0, int cx1, int cy1)
    {
        const size_t n = static_cast<size_t>(w) * h;
        std::vector<double> opponent(n * 3), target(n * 3), lab(n * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const unsigned char* p = SourceAt(x, y);
                double* o = &opponent[At(x, y) * 3];
                RgbToOpponent(p, o);
                OpponentToLab(o, &lab[At(x, y) * 3]);
            }
        FilterOpponent(eye, opponent.data(), w, h, target.data());

        const int count = search.count;
        entryOpponent.resize(static_cast<size_t>(count) * 3);
        std::vector<double> entryLab(static_cast<size_t>(count) * 3);
        for (int k = 0; k < count; ++k)
        {
            RgbToOpponent(search.entries + 3 * k, &entryOpponent[static_cast<size_t>(k) * 3]);
            OpponentToLab(&entryOpponent[static_cast<size_t>(k) * 3], &entryLab[static_cast<size_t>(k) * 3]);
        }
        MakeResponses();

        // What each candidate costs is a sum of 13 products: of the form H
        // with the entry's squares, of the gradient with its opponent
        // values, of the pixel's own colour with its L*a*b* values. Kept a
        // product at a time for all entries (padded to an even count), so
        // that two entries are added up at once.
        padded = (static_cast<size_t>(count) + 1) & ~size_t{1};
        features.assign(13 * padded, 0.0);
        for (size_t k = 0; k < padded; ++k)
        {
            // The padding copies entry 0, so that the first lowest cost is
            // always a real entry's.
            const size_t entry = k < static_cast<size_t>(count) ? k : 0;
            const double* v = &entryOpponent[entry * 3];
            const double* e = &entryLab[entry * 3];
            const double values[13] = {v[0] * v[0], v[1] * v[1], v[2] * v[2], 2 * v[0] * v[1], 2 * v[0] * v[2],
                                       2 * v[1] * v[2], v[0], v[1], v[2], e[0], e[1], e[2],
                                       e[0] * e[0] + e[1] * e[1] + e[2] * e[2]};
            for (int i = 0; i < 13; ++i)
                features[static_cast<size_t>(i) * padded + k] = values[i];
        }

        std::vector<double> halftone(n * 3);
        forms.resize(n * 6);
        weighted.resize(n * 3);
        for (int round = 0; round < search.rounds; ++round)
        {
            // CIEDE2000 linearised halfway between each filtered source
            // colour and the halftone's as it stands.
            for (size_t i = 0; i < n; ++i)
            {
                const int k = indices[Global(static_cast<int>(i % w), static_cast<int>(i / w))];
                std::copy_n(&entryOpponent[static_cast<size_t>(k) * 3], 3, &opponent[i * 3]);
            }
            FilterOpponent(eye, opponent.data(), w, h, halftone.data());
            std::vector<double> halfway(n * 3);
            for (size_t i = 0; i < n * 3; ++i)
                halfway[i] = (target[i] + halftone[i]) / 2;
            LocalForms(halfway.data(), w, h, forms.data());
            for (size_t i = 0; i < n; ++i)
            {
                const double d[3] = {halftone[i * 3] - target[i * 3], halftone[i * 3 + 1] - target[i * 3 + 1],
                                     halftone[i * 3 + 2] - target[i * 3 + 2]};
                FormTimes(&forms[i * 6], d, &weighted[i * 3]);
            }
            if (!Sweeps(cx0, cy0, cx1, cy1, lab, search.trades && round + 1 == search.rounds))
                return false;
        }
        return true;
    }

private:
    // Visits the core's pixels until no change lowers the model: a pixel
    // taking another entry, or a pixel and the next one to its right or
    // below trading theirs. False when stopped.
    bool Sweeps(int cx0, int cy0, int cx1, int cy1, const std::vector<double>& lab, bool trades)
    {
        const int cw = cx1 - cx0, ch = cy1 - cy0;
        auto core = [&](int x, int y) { return static_cast<size_t>(y - cy0) * cw + (x - cx0); };
        std::vector<double> hessian(static_cast<size_t>(cw) * ch * 6);
        for (int y = cy0; y < cy1; ++y)
            for (int x = cx0; x < cx1; ++x)
                Hessian(x, y, &hessian[core(x, y) * 6]);
        // Worked out when first needed: most trades are ruled out without.
        std::vector<double> couplings(trades ? static_cast<size_t>(cw) * ch * 18 : 0, 0.0);
        std::vector<unsigned char> coupled(trades ? static_cast<size_t>(cw) * ch * 2 : 0, 0);
        std::vector<unsigned char> dirty(static_cast<size_t>(cw) * ch, 1);
        auto markAround = [&](int x, int y) {
            const int reach = 2 * R + 1;
            const int x0 = std::max(cx0, x - reach), x1 = std::min(cx1 - 1, x + reach);
            for (int yy = std::max(cy0, y - reach); yy <= std::min(cy1 - 1, y + reach); ++yy)
                std::fill_n(dirty.begin() + static_cast<std::ptrdiff_t>(core(x0, yy)), x1 - x0 + 1, 1);
        };
        std::vector<double> cost(padded);
        // The gradient of the pixel to the right, worked out for a trade,
        // is that pixel's own when it comes next and nothing changed.
        size_t nextKnown = SIZE_MAX;
        double nextGradient[3] = {0, 0, 0};
        for (int sweep = 0; sweep < search.maxSweeps; ++sweep)
        {
            if (search.stop && *search.stop)
                return false;
            bool changed = false;
            for (int y = cy0; y < cy1; ++y)
                for (int x = cx0; x < cx1; ++x)
                {
                    const size_t c = core(x, y);
                    const size_t g = Global(x, y);
                    if (!dirty[c] || (search.fixed && search.fixed[g]))
                        continue;
                    dirty[c] = 0;
                    const double* H = &hessian[c * 6];
                    double grad[3];
                    if (nextKnown == c)
                        std::copy_n(nextGradient, 3, grad);
                    else
                        Gradient(x, y, grad);
                    nextKnown = SIZE_MAX;
                    const int current = indices[g];
                    const double* vc = &entryOpponent[static_cast<size_t>(current) * 3];
                    double Hv[3];
                    FormTimes(H, vc, Hv);
                    const double* s = &lab[At(x, y) * 3];
                    const double coefficients[13] = {H[0],
                                                     H[1],
                                                     H[2],
                                                     H[3],
                                                     H[4],
                                                     H[5],
                                                     2 * (grad[0] - Hv[0]),
                                                     2 * (grad[1] - Hv[1]),
                                                     2 * (grad[2] - Hv[2]),
                                                     -2 * kSharpWeight * s[0],
                                                     -2 * kSharpWeight * s[1],
                                                     -2 * kSharpWeight * s[2],
                                                     kSharpWeight};
                    const double lowest = Costs(coefficients, cost.data());
                    const double currentCost = cost[static_cast<size_t>(current)];
                    if (lowest < currentCost - Margin(currentCost))
                    {
                        const int best = static_cast<int>(std::find(cost.begin(), cost.end(), lowest) - cost.begin());
                        const double* vb = &entryOpponent[static_cast<size_t>(best) * 3];
                        const double delta[3] = {vb[0] - vc[0], vb[1] - vc[1], vb[2] - vc[2]};
                        indices[g] = best;
                        Change(x, y, delta);
                        changed = true;
                        markAround(x, y);
                        continue;
                    }
                    if (!trades)
                        continue;
                    // No entry of its own does better: try trading.
                    double bestChange = 0;
                    int bestSide = -1;
                    for (int side = 0; side < 2; ++side)
                    {
                        const int qx = side == 0 ? x + 1 : x, qy = side == 0 ? y : y + 1;
                        if (qx >= cx1 || qy >= cy1 || (search.fixed && search.fixed[Global(qx, qy)]))
                            continue;
                        double gq[3];
                        Gradient(qx, qy, gq);
                        if (side == 0)
                        {
                            nextKnown = core(qx, qy);
                            std::copy_n(gq, 3, nextGradient);
                        }
                        const int other = indices[Global(qx, qy)];
                        if (other == current)
                            continue;
                        const double* vo = &entryOpponent[static_cast<size_t>(other) * 3];
                        const double d[3] = {vo[0] - vc[0], vo[1] - vc[1], vo[2] - vc[2]};
                        const double hp = FormOf(H, d, d), hq = FormOf(&hessian[core(qx, qy) * 6], d, d);
                        const double apart = 2 * (d[0] * (grad[0] - gq[0]) + d[1] * (grad[1] - gq[1]) +
                                                  d[2] * (grad[2] - gq[2])) +
                                             hp + hq + SharpChange(s, current, other) +
                                             SharpChange(&lab[At(qx, qy) * 3], other, current);
                        // The coupling d'Kd is at most sqrt(hp hq) (Cauchy and
                        // Schwarz): if even that cannot make the trade pay, it
                        // need not be known.
                        if (apart - 2 * std::sqrt(hp * hq) >= bestChange - Margin(bestChange))
                            continue;
                        const size_t which = c * 2 + static_cast<size_t>(side);
                        double* K = &couplings[which * 9];
                        if (!coupled[which])
                        {
                            Coupling(x, y, qx, qy, K);
                            coupled[which] = 1;
                        }
                        double both = 0;
                        for (int i = 0; i < 3; ++i)
                            for (int j = 0; j < 3; ++j)
                                both += d[i] * K[i * 3 + j] * d[j];
                        const double change = apart - 2 * both;
                        if (change < bestChange - Margin(bestChange))
                        {
                            bestChange = change;
                            bestSide = side;
                        }
                    }
                    if (bestSide < 0)
                        continue;
                    const int qx = bestSide == 0 ? x + 1 : x, qy = bestSide == 0 ? y : y + 1;
                    const int other = indices[Global(qx, qy)];
                    const double* vo = &entryOpponent[static_cast<size_t>(other) * 3];
                    const double d[3] = {vo[0] - vc[0], vo[1] - vc[1], vo[2] - vc[2]};
                    const double back[3] = {-d[0], -d[1], -d[2]};
                    indices[g] = other;
                    indices[Global(qx, qy)] = current;
                    Change(x, y, d);
                    Change(qx, qy, back);
                    nextKnown = SIZE_MAX;
                    changed = true;
                    markAround(x, y);
                    markAround(qx, qy);
                }
            if (!changed)
                break;
        }
        return true;
    }

    static double Margin(double cost) { return 1e-9 * (std::abs(cost) + 1e-6); }

    double Feature(int i, int k) const
    {
        return features[static_cast<size_t>(i) * padded + static_cast<size_t>(k)];
    }

    // What the sharp term changes by when a pixel of colour s goes from
    // entry a to entry b.
    double SharpChange(const double* s, int a, int b) const
    {
        double linear = 0;
        for (int i = 0; i < 3; ++i)
            linear += s[i] * (Feature(9 + i, b) - Feature(9 + i, a));
        return kSharpWeight * (Feature(12, b) - Feature(12, a) - 2 * linear);
    }

    // K (3 x 3, row by row) with a'Kb the sum over the pixels both reach
    // of (r_p o a)' Q (r_q o b): what changing p by a and q by b adds to
    // the model beyond the two changes alone (half of it).
    void Coupling(int px, int py, int qx, int qy, double* K) const
    {
        std::fill_n(K, 9, 0.0);
        const double* rq = ResponseOf(qx, qy);
        const int dx = qx - px, dy = qy - py;
        ForWindowAt(px, py, [&](size_t p, int i, int j, const double* r) {
            const int iq = i - dy, jq = j - dx;
            if (iq < 0 || iq >= S || jq < 0 || jq >= S)
                return;
            const double* r2 = rq + (static_cast<size_t>(iq) * S + jq) * 3;
            const double* f = &forms[p * 6];
            const double Q[3][3] = {{f[0], f[3], f[4]}, {f[3], f[1], f[5]}, {f[4], f[5], f[2]}};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    K[a * 3 + b] += r[a] * Q[a][b] * r2[b];
        });
    }

    // Every entry's cost into cost; returns the lowest.
    double Costs(const double* coefficients, double* cost) const
    {
        const double* f = features.data();
#if defined(__SSE2__)
        __m128d c[13];
        const double* row[13];
        for (int i = 0; i < 13; ++i)
        {
            c[i] = _mm_set1_pd(coefficients[i]);
            row[i] = f + static_cast<size_t>(i) * padded;
        }
        __m128d lowest = _mm_set1_pd(1e308);
        for (size_t k = 0; k < padded; k += 2)
        {
            // Two sums side by side, so that the additions overlap.
            __m128d a = _mm_mul_pd(c[0], _mm_loadu_pd(row[0] + k));
            __m128d b = _mm_mul_pd(c[1], _mm_loadu_pd(row[1] + k));
            a = _mm_add_pd(a, _mm_mul_pd(c[2], _mm_loadu_pd(row[2] + k)));
            b = _mm_add_pd(b, _mm_mul_pd(c[3], _mm_loadu_pd(row[3] + k)));
            a = _mm_add_pd(a, _mm_mul_pd(c[4], _mm_loadu_pd(row[4] + k)));
            b = _mm_add_pd(b, _mm_mul_pd(c[5], _mm_loadu_pd(row[5] + k)));
            a = _mm_add_pd(a, _mm_mul_pd(c[6], _mm_loadu_pd(row[6] + k)));
            b = _mm_add_pd(b, _mm_mul_pd(c[7], _mm_loadu_pd(row[7] + k)));
            a = _mm_add_pd(a, _mm_mul_pd(c[8], _mm_loadu_pd(row[8] + k)));
            b = _mm_add_pd(b, _mm_mul_pd(c[9], _mm_loadu_pd(row[9] + k)));
            a = _mm_add_pd(a, _mm_mul_pd(c[10], _mm_loadu_pd(row[10] + k)));
            b = _mm_add_pd(b, _mm_mul_pd(c[11], _mm_loadu_pd(row[11] + k)));
            a = _mm_add_pd(a, _mm_mul_pd(c[12], _mm_loadu_pd(row[12] + k)));
            const __m128d sum = _mm_add_pd(a, b);
            _mm_storeu_pd(cost + k, sum);
            lowest = _mm_min_pd(lowest, sum);
        }
        alignas(16) double two[2];
        _mm_store_pd(two, lowest);
        return std::min(two[0], two[1]);
#else
        double lowest = 1e308;
        for (size_t k = 0; k < padded; ++k)
        {
            double sum = 0;
            for (int i = 0; i < 13; ++i)
                sum += coefficients[i] * f[static_cast<size_t>(i) * padded + k];
            cost[k] = sum;
            lowest = std::min(lowest, sum);
        }
        return lowest;
#endif
    }

    size_t At(int x, int y) const { return static_cast<size_t>(y) * w + x; }
    size_t Global(int x, int y) const { return static_cast<size_t>(y0 + y) * search.w + (x0 + x); }
    const unsigned char* SourceAt(int x, int y) const
    {
        return search.source + search.stride * static_cast<size_t>(y0 + y) + static_cast<size_t>(x0 + x) * 3;
    }

    // The two-dimensional responses, for each pair of classes: S x S
    // pixels of 3 channels.
    void MakeResponses()
    {
        rows.reset(new AxisResponses(eye, h));
        columns.reset(new AxisResponses(eye, w));
        const size_t G = eye.gaussians.size(), each = static_cast<size_t>(S) * S * 3;
        responses.assign(static_cast<size_t>(rows->count) * columns->count * each, 0.0);
        for (int cy = 0; cy < rows->count; ++cy)
            for (int cx = 0; cx < columns->count; ++cx)
            {
                double* r = &responses[(static_cast<size_t>(cy) * columns->count + cx) * each];
                for (size_t k = 0; k < G; ++k)
                {
                    const EyeGaussian& g = eye.gaussians[k];
                    const double* vy = &rows->classes[(static_cast<size_t>(cy) * G + k) * S];
                    const double* vx = &columns->classes[(static_cast<size_t>(cx) * G + k) * S];
                    for (int i = 0; i < S; ++i)
                        for (int j = 0; j < S; ++j)
                            r[(static_cast<size_t>(i) * S + j) * 3 + g.channel] += g.weight * vy[i] * vx[j];
                }
            }
    }

    const double* ResponseOf(int x, int y) const
    {
        const size_t each = static_cast<size_t>(S) * S * 3;
        return &responses[(static_cast<size_t>(rows->classOf[static_cast<size_t>(y)]) * columns->count +
                           columns->classOf[static_cast<size_t>(x)]) *
                          each];
    }

    // Calls f(p, i, j, r) for every pixel p (region index) of the window of
    // (x, y) inside the region, at row i and column j of the window, with
    // its response r (3 values).
    template <typename F>
    void ForWindowAt(int x, int y, F f) const
    {
        const double* response = ResponseOf(x, y);
        const int i0 = std::max(0, R - y), i1 = std::min(S, h - y + R);
        const int j0 = std::max(0, R - x), j1 = std::min(S, w - x + R);
        for (int i = i0; i < i1; ++i)
        {
            const size_t row = At(0, y - R + i);
            for (int j = j0; j < j1; ++j)
                f(row + static_cast<size_t>(x - R + j), i, j, response + (static_cast<size_t>(i) * S + j) * 3);
        }
    }

    // The same without the window's place: f(p, r).
    template <typename F>
    void ForWindow(int x, int y, F f) const
    {
        ForWindowAt(x, y, [&](size_t p, int, int, const double* r) { f(p, r); });
    }

    void Hessian(int x, int y, double* H) const
    {
        std::fill_n(H, 6, 0.0);
        ForWindow(x, y, [&](size_t p, const double* r) {
            const double* q = &forms[p * 6];
            H[0] += r[0] * r[0] * q[0];
            H[1] += r[1] * r[1] * q[1];
            H[2] += r[2] * r[2] * q[2];
            H[3] += r[0] * r[1] * q[3];
            H[4] += r[0] * r[2] * q[4];
            H[5] += r[1] * r[2] * q[5];
        });
    }

    void Gradient(int x, int y, double* g) const
    {
        g[0] = g[1] = g[2] = 0;
        ForWindow(x, y, [&](size_t p, const double* r) {
            const double* q = &weighted[p * 3];
            g[0] += r[0] * q[0];
            g[1] += r[1] * q[1];
            g[2] += r[2] * q[2];
        });
    }

    void Change(int x, int y, const double* delta)
    {
        ForWindow(x, y, [&](size_t p, const double* r) {
            const double d[3] = {r[0] * delta[0], r[1] * delta[1], r[2] * delta[2]};
            double add[3];
            FormTimes(&forms[p * 6], d, add);
            weighted[p * 3] += add[0];
            weighted[p * 3 + 1] += add[1];
            weighted[p * 3 + 2] += add[2];
        });
    }

    const DitherSearch& search;
    const EyeModel& eye;
    int x0, y0, w, h;
    int* indices;
    int R, S;
    std::vector<double> forms, weighted, entryOpponent, responses;
    // The candidates' 13 products, a row of `padded` entries each.
    std::vector<double> features;
    size_t padded = 0;
    std::unique_ptr<AxisResponses> rows, columns;
};

} // namespace

void LocalForms(const double* filtered, int w, int h, double* forms)
{
    constexpr double eps = 1e-3;
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; ++i)
    {
        const double* f = filtered + i * 3;
        double lab[3];
        OpponentToLab(f, lab);
        auto phi = [&](int a, int b) {
            double moved[3] = {f[0], f[1], f[2]}, movedLab[3];
            moved[a] += eps;
            if (b >= 0)
                moved[b] += eps;
            OpponentToLab(moved, movedLab);
            const double d = Ciede2000(lab, movedLab) / eps;
            return d * d;
        };
        double q[3][3];
        for (int a = 0; a < 3; ++a)
            q[a][a] = phi(a, -1);
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                q[a][b] = q[b][a] = (phi(a, b) - q[a][a] - q[b][b]) / 2;
        // CIEDE2000 is not quite a quadratic form: keep the form positive
        // definite.
        double values[3], v[3][3];
        SymmetricEigen(q, values, v);
        const double largest = std::max(values[0], std::max(values[1], values[2]));
        for (double& value : values)
            value = std::max(value, 1e-3 * largest);
        double* out = forms + i * 6;
        const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
        for (int k = 0; k < 6; ++k)
        {
            double sum = 0;
            for (int e = 0; e < 3; ++e)
                sum += v[pairs[k][0]][e] * values[e] * v[pairs[k][1]][e];
            out[k] = sum;
        }
    }
}

bool SearchDither(const DitherSearch& search, int* indices)
{
    if (search.w <= 0 || search.h <= 0 || search.count <= 0)
        return true;
    const EyeModel eye;
    const int w = search.w, h = search.h, tile = std::max(search.tile, 4 * eye.radius + 2);
    // A square's model must hold every pixel whose filtered error its
    // pixels change (R away) with all the pixels that error comes from
    // (R further).
    const int reach = 2 * eye.radius;
    const int tilesX = (w + tile - 1) / tile, tilesY = (h + tile - 1) / tile;
    const int total = tilesX * tilesY;
    std::atomic<int> done{0};
    std::atomic<bool> stopped{false};
    auto searchTile = [&](int tx, int ty) {
        const int cx0 = tx * tile, cy0 = ty * tile, cx1 = std::min(w, cx0 + tile), cy1 = std::min(h, cy0 + tile);
        const int rx0 = std::max(0, cx0 - reach), ry0 = std::max(0, cy0 - reach);
        const int rx1 = std::min(w, cx1 + reach), ry1 = std::min(h, cy1 + reach);
        Region region(search, eye, rx0, ry0, rx1 - rx0, ry1 - ry0, indices);
        if (!region.Run(cx0 - rx0, cy0 - ry0, cx1 - rx0, cy1 - ry0))
            stopped = true;
        const int now = ++done;
        if (search.progress)
            search.progress(static_cast<double>(now) / total);
    };
    // Squares of one phase are a square apart: none reaches another's pixels.
    for (int phase = 0; phase < 4 && !stopped; ++phase)
    {
        std::vector<std::pair<int, int>> squares;
        for (int ty = phase / 2; ty < tilesY; ty += 2)
            for (int tx = phase % 2; tx < tilesX; tx += 2)
                squares.emplace_back(tx, ty);
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i = next++; i < squares.size() && !stopped; i = next++)
                searchTile(squares[i].first, squares[i].second);
        };
        const unsigned threads = std::min<unsigned>(std::max(1u, search.threads), static_cast<unsigned>(squares.size()));
        RunOnThreads(threads, stopped, work);
    }
    return !stopped;
}

double SearchSeconds(int w, int h, unsigned threads, int tile)
{
    // About 0.3 s for a unit's 12,800 pixels on one core, and a square's
    // pixels with those around it as many; the squares of a phase shared by
    // the threads, one phase after the other.
    const int reach = 2 * EyeModel().radius;
    tile = std::max(tile, 2 * reach + 2);
    const int tilesX = (w + tile - 1) / tile, tilesY = (h + tile - 1) / tile;
    const double square = tilesX * tilesY == 1 ? static_cast<double>(w) * h
                                               : static_cast<double>(tile + 2 * reach) * (tile + 2 * reach);
    double seconds = 0;
    for (int phase = 0; phase < 4; ++phase)
    {
        const int squares = ((tilesX - phase % 2 + 1) / 2) * ((tilesY - phase / 2 + 1) / 2);
        const unsigned rounds = (static_cast<unsigned>(squares) + std::max(1u, threads) - 1) / std::max(1u, threads);
        seconds += rounds * square / 12800 * 0.3;
    }
    return seconds;
}
