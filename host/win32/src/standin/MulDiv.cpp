// MulDiv: a * b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0
// or the result does not fit in an int.
#include <windows.h>

#include <climits>

extern "C" int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    long long product = static_cast<long long>(nNumber) * nNumerator;
    long long d = nDenominator;
    bool negative = (product < 0) != (d < 0);
    unsigned long long p = product < 0 ? 0ULL - static_cast<unsigned long long>(product) : product;
    unsigned long long q = d < 0 ? 0ULL - static_cast<unsigned long long>(d) : d;
    unsigned long long r = (p + q / 2) / q;
    if (r > static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0)) return -1;
    return negative ? static_cast<int>(-static_cast<long long>(r)) : static_cast<int>(r);
}
