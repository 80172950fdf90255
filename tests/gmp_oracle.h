// GMP as the tests' independent oracle: the digits it gives for the same jobs.
#pragma once

#include <gmp.h>

#include <string>
#include <utility>

// The decimal text of a number GMP makes.
inline std::string GmpDecimal(void (*make)(mpz_t, unsigned long, unsigned long), unsigned long x,
                              unsigned long y) {
    mpz_t v;
    mpz_init(v);
    make(v, x, y);
    std::string text(mpz_sizeinbase(v, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, v);
    text.resize(text.find('\0'));
    mpz_clear(v);
    return text;
}

// The decimal text of v.
inline std::string GmpText(const mpz_t v) {
    std::string digits(mpz_sizeinbase(v, 10) + 2, '\0');
    mpz_get_str(digits.data(), 10, v);
    digits.resize(digits.find('\0'));
    return digits;
}

// op(a, b) for a and b given in decimal, such as mpz_mul or mpz_gcd.
inline std::string GmpBinary(void (*op)(mpz_ptr, mpz_srcptr, mpz_srcptr), const std::string& a,
                             const std::string& b) {
    mpz_t x, y;
    mpz_init_set_str(x, a.c_str(), 10);
    mpz_init_set_str(y, b.c_str(), 10);
    op(x, x, y);
    std::string text = GmpText(x);
    mpz_clears(x, y, nullptr);
    return text;
}

// a·b, both given in decimal.
inline std::string GmpProduct(const std::string& a, const std::string& b) { return GmpBinary(mpz_mul, a, b); }

// ⌊a/b⌋ and a mod b (b > 0), all in decimal.
inline std::pair<std::string, std::string> GmpDivMod(const std::string& a, const std::string& b) {
    mpz_t x, y, q, r;
    mpz_init_set_str(x, a.c_str(), 10);
    mpz_init_set_str(y, b.c_str(), 10);
    mpz_inits(q, r, nullptr);
    mpz_tdiv_qr(q, r, x, y);
    std::pair<std::string, std::string> result{GmpText(q), GmpText(r)};
    mpz_clears(x, y, q, r, nullptr);
    return result;
}

inline std::string GmpScaledRoot(unsigned long value, unsigned long places) {
    return GmpDecimal(
        [](mpz_t r, unsigned long v, unsigned long p) {
            mpz_ui_pow_ui(r, 10, 2 * p);
            mpz_mul_ui(r, r, v);
            mpz_sqrt(r, r);
        },
        value, places);
}

inline std::string GmpFactorial(unsigned long n) {
    return GmpDecimal([](mpz_t r, unsigned long k, unsigned long) { mpz_fac_ui(r, k); }, n, 0);
}

// gcd(a, b), both given in decimal.
inline std::string GmpGcd(const std::string& a, const std::string& b) { return GmpBinary(mpz_gcd, a, b); }
