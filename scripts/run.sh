#!/usr/bin/env bash
# Installs what is needed, builds Zavrin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZAVRIN_TESTS=OFF -DZAVRIN_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zavrin
exec ./build/zavrin "$@"
