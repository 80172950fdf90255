// libFuzzer target: the multiplication dispatch and both kinds of transform on operands the fuzzer chooses,
// against schoolbook where that is quick, and against each other and residues modulo two primes otherwise.
//
// Input: two bytes of operand lengths, then limbs of four bytes each (a limb whose top byte is 0xFF is all
// nines), the rest of the limbs drawn from the input's hash. A length byte's top bit picks long operands
// (up to 10^5 limbs: the passes of two stages, the twiddle pieces, the 3·2^k transforms and the two threads'
// halves); otherwise they favour the method thresholds. Run with -timeout to cap the time of one input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Multiply.h"
#include "Schoolbook.h"

using namespace engine;

namespace {

// A 64-bit hash of the input, and the steps of splitmix64 from it, for the limbs the input does not give.
std::uint64_t Mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Limbs Operand(const std::uint8_t*& data, std::size_t& size, std::size_t length, std::uint64_t& state) {
    Limbs a(length);
    for (Limb& limb : a) {
        std::uint32_t word = 0;
        if (size >= 4) {
            std::memcpy(&word, data, 4);
            data += 4;
            size -= 4;
        } else {
            word = static_cast<std::uint32_t>(Mix(state));
        }
        limb = (word >> 24) == 0xFF ? kBase - 1 : word % kBase;
    }
    return a;
}

// The number modulo p, from its limbs: a check independent of every method.
std::uint64_t Residue(const Limbs& a, std::uint64_t p) {
    std::uint64_t x = 0;
    for (std::size_t i = a.size(); i-- > 0;) x = static_cast<std::uint64_t>((UInt128{x} * kBase + a[i]) % p);
    return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t na = std::size_t{data[0] & 0x7Fu} * (data[0] & 0x80 ? 800 : 12) + 1;
    const std::size_t nb = std::size_t{data[1] & 0x3Fu} * (data[1] & 0x80 ? 800 : 40) + 1;
    std::uint64_t state = size;
    for (std::size_t i = 0; i < size; ++i) state = (state ^ data[i]) * 0x100000001B3ull;
    data += 2;
    size -= 2;
    const Limbs a = Operand(data, size, na, state), b = Operand(data, size, nb, state);
    Limbs product(na + nb), other(na + nb);
    ComputeContext context;
    Multiply(a.data(), na, b.data(), nb, product.data(), context);
    if (na * nb <= 4'000'000) {
        SchoolbookMultiply(a.data(), na, b.data(), nb, other.data());
        if (product != other) std::abort();
    } else {
        for (const std::uint64_t p : {2305843009213693951ull, 2305843009213693921ull})
            if (Residue(product, p) != static_cast<std::uint64_t>(UInt128{Residue(a, p)} * Residue(b, p) % p))
                std::abort();
    }
    // The dispatch takes one kind of transform on a given processor: both, whatever it takes.
    for (const auto method : {NarrowNttMultiply, WideNttMultiply}) {
        method(a.data(), na, b.data(), nb, other.data(), context);
        if (other != product) std::abort();
    }
    return 0;
}
