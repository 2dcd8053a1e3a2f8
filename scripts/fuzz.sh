#!/usr/bin/env bash
# ./run fuzz TARGET [SECONDS]: runs build/fuzz/fuzz/fuzz_TARGET on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: ./run fuzz TARGET [SECONDS]}
seconds=${2:-60}
corpus=build/fuzz-corpus/$target
mkdir -p "$corpus"
seeds=()
if [ -d "fuzz/corpus/$target" ]; then seeds=("fuzz/corpus/$target"); fi
exec "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}"
