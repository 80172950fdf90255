// Which transform loops this processor runs: the vector tables where the build has them and the processor
// has their instructions. Built for the base architecture, as is all that reads the processor's features.
#include "NttKernels.h"

namespace engine {

const NttKernels* Avx2NttKernels() {
#ifdef LONGINT_AVX2_KERNELS
    if (__builtin_cpu_supports("avx2")) return &kAvx2NttKernels;
#endif
    return nullptr;
}

const WideNttKernels* Avx512WideNttKernels() {
#ifdef LONGINT_AVX512_KERNELS
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma") &&
        __builtin_cpu_supports("avx512dq"))
        return &kAvx512WideNttKernels;
#endif
    return nullptr;
}

const WideNttKernels* Avx2WideNttKernels() {
#ifdef LONGINT_AVX2_KERNELS
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return &kAvx2WideNttKernels;
#endif
    return nullptr;
}

bool WideLoopsOutrunNarrow(const WideNttKernels* kernels) {
    return kernels != nullptr && kernels == Avx512WideNttKernels();
}

const NttKernels* VectorNttKernels() { return Avx2NttKernels(); }

const WideNttKernels* VectorWideNttKernels() {
    const WideNttKernels* kernels = Avx512WideNttKernels();
    return kernels != nullptr ? kernels : Avx2WideNttKernels();
}

}  // namespace engine
