#!/usr/bin/env bash
# Builds and runs the resampling benchmark; prints the median of 5 runs per case.
set -euo pipefail
build="${1:-build}"
cmake --build "$build" --target imaging_bench -j2
"$build/bin/imaging_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>&1 | grep -E "median|Benchmark|---"
