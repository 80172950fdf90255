// The number-theoretic transform modulo one prime: forward to bit-reversed order and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ModArith.h"

namespace engine {

class ComputeContext;

// Forward twiddles for transforms of length n (a power of two, 2 <= n <= 2^maxLog),
// into tw (resized to n): tw[h + j] = ω_{2h}^j · R mod p for h = 1, 2, 4, ..., n/2
// and j < h; tw[0] is unused.
void MakeTwiddles(const Modulus& m, std::size_t n, std::vector<std::uint32_t>& tw, ComputeContext& context);

// Turns a forward table into the inverse one in place: ω_{2h}^-j · R mod p at h + j.
void InvertTwiddles(std::vector<std::uint32_t>& tw, const Modulus& m);

// In place, values in [0, p): natural order in, the transform in bit-reversed order out.
void ForwardNtt(std::uint32_t* a, std::size_t n, const Modulus& m, const std::uint32_t* tw,
                ComputeContext& context);

// In place, with the inverse table: bit-reversed order in, natural order out; the
// result is n times the inverse transform (the caller scales).
void InverseNtt(std::uint32_t* a, std::size_t n, const Modulus& m, const std::uint32_t* itw,
                ComputeContext& context);

}  // namespace engine
