// Products of prime powers: the primes up to n by a segmented sieve, ∏ p^e(p) by squarings and product trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Limbs.h"
#include "WorkWeights.h"

namespace engine {

class ComputeContext;

// The primes up to n, in order, segment by segment of the numbers between checks for a cancel, the
// lower and upper half of the numbers on two threads where the context has them; its progress counts
// the sieve's weight a number.
std::vector<std::uint32_t> PrimesUpTo(std::uint32_t n, ComputeContext& context);

// The exponent of p in n!: Σ ⌊n / p^i⌋, below n.
std::uint32_t FactorialExponent(std::uint32_t n, std::uint32_t p);

// exponent(p) for each of the primes, in their order, half of them on each of two threads where the
// context has them (so exponent must be safe to call from both); its progress counts the weight of a prime.
std::vector<std::uint32_t> ExponentsOf(const std::vector<std::uint32_t>& primes,
                                       const std::function<std::uint32_t(std::uint32_t)>& exponent,
                                       ComputeContext& context);

// The product of the factors i in [lo, hi), from 2 to kLeafFactors of them, multiplied in one at a time.
using LeafProduct = std::function<Limbs(std::size_t lo, std::size_t hi, ComputeContext& context)>;

// Factors multiplied in one at a time at a leaf of a product tree.
inline constexpr std::size_t kLeafFactors = 16;

// ∏ of the factors i in [lo, hi), lo <= hi (1 for none), by a balanced tree: halves multiplied
// together, so that both operands grow alike, down to leaves of at most kLeafFactors factors.
// Where the context has two threads, the root's two halves are computed on both, each a tree
// on one thread (measured by the primes of (10^7, 2·10^7]: 93 ms so against 167 ms on one
// thread, and 141 ms where the halves of nodes below 2^16 limbs went on two threads and the
// transforms of the longer products shared them instead).
Limbs ProductTree(std::size_t lo, std::size_t hi, const LeafProduct& leaf, ComputeContext& context);

// ∏ factors[lo..hi), lo <= hi (1 for none), by ProductTree.
Limbs ProductOfWords(const std::vector<std::uint32_t>& factors, std::size_t lo, std::size_t hi,
                     ComputeContext& context);

// The work of a balanced product tree of `factors` small factors whose product has `limbs` limbs: at
// each level, products of pieces half as long as the level above, down to the leaves. ProductTree
// reports its leaves' and its short products' work itself (ShortProductWork), the transforms theirs.
double ProductTreeWork(double limbs, double factors);

// ∏ primes[i]^exponents[i] = ∏_b (∏ of the primes whose exponent has bit b)^(2^b), built from
// the top bit down: at each bit a squaring and a product with that bit's product tree. The
// primes are distinct and below 2^32, the two vectors of one length; a zero exponent leaves a
// prime out. It takes the vectors, to give their memory back before its longest product.
Limbs PrimePowerProduct(std::vector<std::uint32_t> primes, std::vector<std::uint32_t> exponents,
                        ComputeContext& context);

// The work of one bit of PrimePowerProduct: the result so far, of `result` limbs, squared, then
// multiplied by the product of that bit's `primes` primes, of `product` limbs, made by its tree.
double PowerStepWork(double result, double product, double primes);

// The transform work PrimePowerProduct(primes, exponents) does, from the sizes it will meet
// (one pass over the primes, between checks for a cancel).
double PrimePowerProductWork(const std::vector<std::uint32_t>& primes,
                             const std::vector<std::uint32_t>& exponents, ComputeContext& context);

}  // namespace engine
