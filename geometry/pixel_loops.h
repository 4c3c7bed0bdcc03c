// Build attribute for the per-pixel and per-point loops: such a function is
// compiled twice, for plain x86-64 and for AVX2, and the loader picks the
// one the processor runs. AVX2 brings wider integer and float lanes but no
// fused multiply-add, so both builds compute the very same values.
// GEOM_NO_PIXEL_LOOP_CLONES (RANGEBENCH_PIXEL_LOOP_CLONES=OFF) keeps only the
// plain build, so that its tests run on an AVX2 machine too.
#pragma once

#if defined(GEOM_NO_PIXEL_LOOP_CLONES)
#define GEOM_PIXEL_LOOP
#elif defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define GEOM_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define GEOM_PIXEL_LOOP
#endif

// Loops whose only float arithmetic is an explicit fused multiply-add (the
// grey views) get a clone with FMA instructions as well; without them the
// same fused operation is a library call, slower but with the same result.
// GEOM_NO_PIXEL_LOOP_CLONES keeps only the plain build here too.
#if defined(GEOM_NO_PIXEL_LOOP_CLONES)
#define GEOM_VIEW_LOOP
#elif defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define GEOM_VIEW_LOOP __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define GEOM_VIEW_LOOP
#endif

// Hand-written AVX2 paths, chosen at run time, exist only where the clones
// do: without them every machine runs the plain code.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(GEOM_NO_PIXEL_LOOP_CLONES)
#define GEOM_AVX2_PATHS 1
#else
#define GEOM_AVX2_PATHS 0
#endif
