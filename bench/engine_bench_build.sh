# Sourced by the engine benchmarks (from the repository's root): the Release,
# engine-only build folder $BUILD (default build-bench) with the benchmark
# programs configured, and engine_bench_build TARGET... to build some of them.
BUILD=${BUILD:-build-bench}

engine_bench_build() {
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVELA_BUILD_CLIENT=OFF \
        -DKOVELA_BUILD_TESTS=OFF -DKOVELA_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD" -j2 --target "$@" >/dev/null
}
