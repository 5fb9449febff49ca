#include <benchmark/benchmark.h>

// The one entry point of the benchmark executable; each benchmark file only registers.
BENCHMARK_MAIN();
