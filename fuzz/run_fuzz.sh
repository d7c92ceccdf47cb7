#!/usr/bin/env bash
# Builds the libFuzzer targets of the answer readers with clang and runs each one for a bounded
# time on a seed corpus of the return fixtures. Exit status 0 when no target found a crash, a
# leak, undefined behaviour or an input slower than the per-input limit.
#
#   fuzz/run_fuzz.sh <build folder> [seconds per target]
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?build folder}"
seconds="${2:-12}"
cxx="${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++ || true)}"
if [[ -z "$cxx" ]]; then
  echo "clang++ not found: the fuzz targets need clang and libFuzzer" >&2
  exit 1
fi
launcher=""
command -v ccache >/dev/null && launcher=ccache

mkdir -p "$out/obj" "$out/artifacts"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -I"$src")
qt=($(pkg-config --cflags Qt6Core))

# Only the readers and what they need.
sources=(platform/core/TDateTime.cpp platform/dfe/TLeitor.cpp reinf/model/ConversaoReinf.cpp
         reinf/model/CommonReinfRetorno.cpp reinf/model/ReinfR9005.cpp reinf/model/ReinfRetEventos.cpp
         reinf/model/ReinfRetConsulta.cpp reinf/model/ReinfRetConsulta_R9011.cpp
         reinf/model/ReinfRetConsulta_R9015.cpp)
objects=()
pids=()
for s in "${sources[@]}"; do
  o="$out/obj/$(echo "$s" | tr '/' '_').o"
  objects+=("$o")
  if [[ ! -f "$o" || "$src/$s" -nt "$o" || -n "$(find "$src/platform" "$src/reinf/model" -name '*.h' -newer "$o" -print -quit)" ]]; then
    $launcher "$cxx" "${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" "${qt[@]}" -c "$src/$s" -o "$o" &
    pids+=($!)
  fi
done
for p in "${pids[@]}"; do wait "$p"; done

targets=(leitor:1 lote:2 r9005:3 r5011:4 r9011:5 r9015:6)
for t in "${targets[@]}"; do
  name="${t%%:*}"
  $launcher "$cxx" "${flags[@]}" -DKAVRO_FUZZ_ALVO="${t##*:}" "$src/fuzz/fuzz_readers.cpp" -c \
    -o "$out/obj/fuzz_$name.o"
  "$cxx" "${flags[@]}" "$out/obj/fuzz_$name.o" "${objects[@]}" $(pkg-config --libs Qt6Core) -o "$out/fuzz_$name"
done

# Seeds: the hand-written answers of the tests, and the inputs of crashes found and fixed.
failed=0
for t in "${targets[@]}"; do
  name="${t%%:*}"
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  cp -n "$src"/tests/reinf/model/fixtures/returns/*.xml "$src"/fuzz/regressions/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz_$name for ${seconds}s"
  if ! "$out/fuzz_$name" "$corpus" -dict="$src/fuzz/readers.dict" -max_total_time="$seconds" \
        -max_len=65536 -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$name-" > "$out/fuzz_$name.log" 2>&1; then
    echo "fuzz_$name FAILED (see $out/fuzz_$name.log and $out/artifacts/)"
    tail -40 "$out/fuzz_$name.log"
    failed=1
  else
    grep -E 'stat::number_of_executed_units|stat::new_units_added' "$out/fuzz_$name.log" | tr '\n' ' '
    echo
  fi
done
exit $failed
