// SPDX-License-Identifier: GPL-3.0-or-later
// <immintrin.h> for code with AVX-512 intrinsics: GCC 12 takes the
// deliberately undefined start value inside some of them (lane shuffles and
// extracts) for an uninitialised one, and warns inside the system header.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
