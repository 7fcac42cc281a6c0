// The compositor's kernels on WebAssembly SIMD, in the browser.
#include "engine/canvas/optimised.h"

#include "engine/canvas/kernel_table.h"

#if PLINX_WASM128
#include "engine/canvas/kernels.h"
#include "engine/canvas/vector_wasm128.h"

namespace compositor {
constinit const Kernels WASM128_KERNELS = kernelsOver<Wasm128>();
}  // namespace compositor
#endif
