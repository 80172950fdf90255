// GMP as the tests' independent oracle: the digits it gives for the same jobs.
#pragma once

#include <gmp.h>

#include <string>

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

// a·b, both given in decimal.
inline std::string GmpProduct(const std::string& a, const std::string& b) {
    mpz_t x, y;
    mpz_init_set_str(x, a.c_str(), 10);
    mpz_init_set_str(y, b.c_str(), 10);
    mpz_mul(x, x, y);
    std::string text(mpz_sizeinbase(x, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, x);
    text.resize(text.find('\0'));
    mpz_clears(x, y, nullptr);
    return text;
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
inline std::string GmpGcd(const std::string& a, const std::string& b) {
    mpz_t x, y;
    mpz_init_set_str(x, a.c_str(), 10);
    mpz_init_set_str(y, b.c_str(), 10);
    mpz_gcd(x, x, y);
    std::string text(mpz_sizeinbase(x, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, x);
    text.resize(text.find('\0'));
    mpz_clears(x, y, nullptr);
    return text;
}
