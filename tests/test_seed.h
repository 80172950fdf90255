// The seed of a test's random operands: LONGINT_TEST_SEED from the environment, or a fresh one.
#pragma once

#include <cstdlib>
#include <random>

// The random tests print their seed with every failure; to replay one,
// LONGINT_TEST_SEED=<seed> ctest -R <test> (or the test's executable with --gtest_filter).
inline unsigned TestSeed() {
    if (const char* text = std::getenv("LONGINT_TEST_SEED"); text && *text)
        return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    return std::random_device{}();
}
