// The compositor's kernels on AVX2, used where the processor has it.
#include "engine/canvas/optimised.h"

#include "engine/canvas/kernel_table.h"

#if PLINX_AVX2
#include "engine/canvas/kernels.h"
#include "engine/canvas/vector_avx2.h"

namespace compositor {
namespace {

// Each kernel behind an entry point compiled for AVX2 with every step inlined into it, so that it runs on
// AVX2 code alone and the rest of the program on code any x86-64 processor runs.
template <auto kernel>
struct OnAvx2;

template <class... Args, void (*kernel)(Args...)>
struct OnAvx2<kernel> {
    __attribute__((target("avx2"), flatten)) static void run(Args... args) { kernel(args...); }
};

}  // namespace

constinit const Kernels AVX2_KERNELS = kernelsOver<Avx2, OnAvx2>();
}  // namespace compositor
#endif
