#include "ops/portable_pow.h"

#include <cmath>

// Double-double arithmetic: a value is hi + lo with |lo| at most half a unit
// in the last place of hi. Only +, -, * and / of doubles are used, and the
// exact products come from Dekker's splitting rather than fma, so the result
// does not depend on the processor, the compiler's library or its fma
// emulation. The file is compiled with floating-point contraction off.

namespace {

struct DD
{
    double hi, lo;
};

DD TwoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Needs |a| >= |b| (or a == 0).
DD FastTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

void Split(double a, double& hi, double& lo)
{
    const double t = 134217729.0 * a;  // 2^27 + 1
    hi = t - (t - a);
    lo = a - hi;
}

DD TwoProd(double a, double b)
{
    const double p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD Add(DD a, DD b)
{
    DD s = TwoSum(a.hi, b.hi);
    const DD t = TwoSum(a.lo, b.lo);
    s = FastTwoSum(s.hi, s.lo + t.hi);
    return FastTwoSum(s.hi, s.lo + t.lo);
}

DD Neg(DD a)
{
    return {-a.hi, -a.lo};
}

DD Mul(DD a, DD b)
{
    const DD p = TwoProd(a.hi, b.hi);
    return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DD Mul(DD a, double b)
{
    const DD p = TwoProd(a.hi, b);
    return FastTwoSum(p.hi, p.lo + a.lo * b);
}

DD Div(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    DD r = Add(a, Neg(Mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = Add(r, Neg(Mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return Add(FastTwoSum(q1, q2), DD{q3, 0});
}

// The logarithm reduces its argument to m near c = i / 64 and the
// exponential to r near j * ln 2 / 64, so that short series suffice; the
// constants of both are computed once, by the long series, in the same
// arithmetic.
constexpr int kLogSteps = 64;
constexpr int kLogFirst = 45;  // 64 / sqrt(2) rounded down
constexpr int kLogLast = 91;   // 64 * sqrt(2) rounded up
constexpr int kExpSteps = 64;
constexpr int kLogTerms = 8;   // |s| < 2^-7: s^18 / 19 < 2^-130
constexpr int kExpTerms = 12;  // |r| < 2^-7: r^13 / 13! < 2^-120
constexpr int kLongTerms = 40; // for the constants: arguments up to 1/3 and ln 2

struct Constants
{
    DD inverseOdd[kLongTerms + 1];        // 1 / (2k + 1)
    DD inverseFactorial[kLongTerms + 1];  // 1 / k!
    DD ln2;
    DD logC[kLogLast - kLogFirst + 1];    // log(i / 64)
    DD exp2J[kExpSteps];                  // 2^(j / 64)

    Constants()
    {
        DD factorial{1, 0};
        for (int k = 0; k <= kLongTerms; ++k)
        {
            if (k > 1)
                factorial = Mul(factorial, static_cast<double>(k));
            inverseFactorial[k] = Div(DD{1, 0}, factorial);
            inverseOdd[k] = Div(DD{1, 0}, DD{2.0 * k + 1, 0});
        }
        ln2 = LogSeries(Div(DD{1, 0}, DD{3, 0}), kLongTerms);  // log 2 = 2 atanh(1/3)
        for (int i = kLogFirst; i <= kLogLast; ++i)
        {
            const double c = static_cast<double>(i) / kLogSteps;
            logC[i - kLogFirst] = LogSeries(Div(DD{c - 1, 0}, DD{c + 1, 0}), kLongTerms);
        }
        for (int j = 0; j < kExpSteps; ++j)
            exp2J[j] = ExpSeries(Mul(ln2, static_cast<double>(j) / kExpSteps), kLongTerms);
    }

    // 2 atanh(s) = log((1 + s) / (1 - s)) by its series up to s^(2 terms + 1).
    DD LogSeries(DD s, int terms) const
    {
        const DD s2 = Mul(s, s);
        DD sum = inverseOdd[terms];
        for (int k = terms - 1; k >= 0; --k)
            sum = Add(Mul(sum, s2), inverseOdd[k]);
        return Mul(Mul(sum, s), 2.0);
    }

    // exp(r) by its Taylor series up to r^terms.
    DD ExpSeries(DD r, int terms) const
    {
        DD sum = inverseFactorial[terms];
        for (int k = terms - 1; k >= 0; --k)
            sum = Add(Mul(sum, r), inverseFactorial[k]);
        return sum;
    }
};

const Constants& Tables()
{
    static const Constants constants;
    return constants;
}

DD Log(double x, const Constants& k)
{
    int exponent;
    double m = std::frexp(x, &exponent);  // exact: x = m * 2^exponent, 0.5 <= m < 1
    if (m < 0.7071067811865476)
    {
        m *= 2;
        --exponent;
    }
    const int i = static_cast<int>((m - 1) * kLogSteps + (kLogSteps + 0.5));
    const double c = static_cast<double>(i) / kLogSteps;
    // m and c are within a factor of two of each other, so m - c is exact.
    const DD s = Div(DD{m - c, 0}, TwoSum(m, c));
    const DD logM = Add(k.logC[i - kLogFirst], k.LogSeries(s, kLogTerms));
    return Add(Mul(k.ln2, static_cast<double>(exponent)), logM);
}

double Exp(DD t, const Constants& k)
{
    if (t.hi > 710)
        return HUGE_VAL;
    if (t.hi < -746)
        return 0;
    const double n = std::floor(t.hi * (kExpSteps / 0.6931471805599453) + 0.5);
    const DD r = Add(t, Neg(Mul(Mul(k.ln2, 1.0 / kExpSteps), n)));
    const int whole = static_cast<int>(n);
    int j = whole % kExpSteps;
    if (j < 0)
        j += kExpSteps;
    const int power = (whole - j) / kExpSteps;
    const DD e = Mul(k.exp2J[j], k.ExpSeries(r, kExpTerms));
    // e is normalised, so e.hi is e rounded to a double; the scaling is exact
    // unless the result is subnormal.
    return std::ldexp(e.hi, power);
}

} // namespace

double PortablePow(double x, double y)
{
    if (!(x > 0) || !std::isfinite(x) || !std::isfinite(y))
        return std::pow(x, y);
    if (y == 0 || x == 1)
        return 1;
    const Constants& k = Tables();
    return Exp(Mul(Log(x, k), y), k);
}
