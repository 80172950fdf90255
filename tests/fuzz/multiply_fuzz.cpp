// libFuzzer target: the multiplication dispatch and both kinds of transform against schoolbook on operands the
// fuzzer chooses.
//
// Input: two bytes of operand lengths (scaled to favour the method thresholds),
// then limbs of four bytes each; a limb whose top byte is 0xFF is all nines.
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

Limbs Operand(const std::uint8_t*& data, std::size_t& size, std::size_t length) {
    Limbs a(length);
    for (Limb& limb : a) {
        std::uint32_t word = 0;
        const std::size_t take = size < 4 ? size : 4;
        std::memcpy(&word, data, take);
        data += take;
        size -= take;
        limb = (word >> 24) == 0xFF ? kBase - 1 : word % kBase;
    }
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Lengths up to 255·12 limbs reach Karatsuba and the transforms.
    const std::size_t na = std::size_t{data[0]} * 12 + 1, nb = std::size_t{data[1]} % 64 * 40 + 1;
    data += 2;
    size -= 2;
    const Limbs a = Operand(data, size, na), b = Operand(data, size, nb);
    Limbs fast(na + nb), slow(na + nb);
    ComputeContext context;
    Multiply(a.data(), na, b.data(), nb, fast.data(), context);
    SchoolbookMultiply(a.data(), na, b.data(), nb, slow.data());
    if (fast != slow) std::abort();
    // The dispatch takes one kind of transform on a given processor: both, whatever it takes.
    for (const auto method : {NarrowNttMultiply, WideNttMultiply}) {
        method(a.data(), na, b.data(), nb, fast.data(), context);
        if (fast != slow) std::abort();
    }
    return 0;
}
