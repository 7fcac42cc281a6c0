// Included first by each of the compositor's source files: tests run unoptimised builds and spend most
// of their time drawing, so the compositor is optimised in every build.
#pragma once

#if !defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O2")
#endif
