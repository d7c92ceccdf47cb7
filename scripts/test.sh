#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
cd "$build_dir"
# Every test runs where the users are: a Brazilian desktop (each test program takes the C
# library's locale from the environment at its start, as a Qt program does).
while IFS='=' read -r name _; do
  case "$name" in LC_*) unset "$name" ;; esac
done < <(env)
unset LANGUAGE
export LANG=pt_BR.UTF-8
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
