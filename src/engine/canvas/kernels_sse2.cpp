// The compositor's kernels on SSE2, which every x86-64 processor has.
#include "engine/canvas/optimised.h"

#include "engine/canvas/kernel_table.h"

#if PLINX_SSE2
#include "engine/canvas/kernels.h"
#include "engine/canvas/vector_sse2.h"

namespace compositor {
constinit const Kernels SSE2_KERNELS = kernelsOver<Sse2>();
}  // namespace compositor
#endif
