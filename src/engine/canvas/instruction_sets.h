// The vector instruction sets this build's compositor has kernels for.
#pragma once

// WebAssembly SIMD in the browser. Its compiler can emulate SSE2 as well; the browser runs its own kernels.
#if defined(__wasm_simd128__)
#define PLINX_WASM128 1
#else
#define PLINX_WASM128 0
#endif

// SSE2 on every x86-64 processor; AVX2 beside it, chosen at run time when the processor has it. The AVX2
// kernels rely on GCC inlining them whole into their AVX2 entry points (see OnAvx2).
#if defined(__SSE2__) && !PLINX_WASM128
#define PLINX_SSE2 1
#else
#define PLINX_SSE2 0
#endif
#if PLINX_SSE2 && defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)
#define PLINX_AVX2 1
#else
#define PLINX_AVX2 0
#endif

// Kernel steps are inlined even in unoptimised builds, where the tests spend most of their time drawing.
#define ALWAYS_INLINE inline __attribute__((always_inline))
