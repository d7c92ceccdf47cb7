#!/usr/bin/env bash
# Builds the libFuzzer targets of the answer readers with clang and runs each one for a bounded
# time on a seed corpus. Exit status 0 when no target found a crash, a leak, undefined behaviour
# or an input slower than the per-input limit.
#
#   fuzz/run_fuzz.sh <build folder> [seconds per target] [reinf|contracts|all]
#
# reinf: the readers of the authority's answers (seeds: the return fixtures of the tests);
# contracts: the SOAP message reader (seeds: the contract tests' answers and the hostile ones).
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?build folder}"
seconds="${2:-12}"
group="${3:-all}"
case "$group" in reinf | contracts | all) ;; *) echo "unknown group $group" >&2; exit 2 ;; esac
cxx="${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++ || true)}"
if [[ -z "$cxx" ]]; then
  echo "clang++ not found: the fuzz targets need clang and libFuzzer" >&2
  exit 1
fi
launcher=""
command -v ccache >/dev/null && launcher=ccache
max_jobs="${FUZZ_JOBS:-3}"

mkdir -p "$out/obj" "$out/artifacts"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -I"$src")
qt=($(pkg-config --cflags Qt6Core))

# Compiles the array `sources` into the objects folder $1 with the extra flags $2, at most
# $max_jobs at a time, each when it or a header under the folders that follow is newer than its
# object; the objects' paths go to the array `objects`.
compile() {
  local dir="$out/obj/$1" extra="$2" headers=("${@:3}") pids=() s o
  mkdir -p "$dir"
  objects=()
  for s in "${sources[@]}"; do
    o="$dir/$(echo "${s#"$out/"}" | tr '/' '_').o"
    objects+=("$o")
    [[ "$s" = /* ]] || s="$src/$s"
    if [[ ! -f "$o" || "$s" -nt "$o" || -n "$(find "${headers[@]}" -name '*.h' -newer "$o" -print -quit)" ]]; then
      while (( $(jobs -rp | wc -l) >= max_jobs )); do wait -n; done
      $launcher "$cxx" "${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" "${qt[@]}" $extra -c "$s" -o "$o" &
      pids+=($!)
    fi
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

targets=()
if [[ "$group" != contracts ]]; then
  # Only the readers and what they need.
  sources=(platform/core/TDateTime.cpp platform/dfe/TLeitor.cpp reinf/model/ConversaoReinf.cpp
           reinf/model/CommonReinfRetorno.cpp reinf/model/ReinfR9005.cpp reinf/model/ReinfRetEventos.cpp
           reinf/model/ReinfRetConsulta.cpp reinf/model/ReinfRetConsulta_R9011.cpp
           reinf/model/ReinfRetConsulta_R9015.cpp)
  compile readers "" "$src/platform" "$src/reinf/model"
  reinf_objects=("${objects[@]}")
  for t in leitor:1 lote:2 r9005:3 r5011:4 r9011:5 r9015:6; do
    name="${t%%:*}"
    $launcher "$cxx" "${flags[@]}" -DKAVRO_FUZZ_ALVO="${t##*:}" "$src/fuzz/fuzz_readers.cpp" -c \
      -o "$out/obj/fuzz_$name.o"
    "$cxx" "${flags[@]}" "$out/obj/fuzz_$name.o" "${reinf_objects[@]}" $(pkg-config --libs Qt6Core) -o "$out/fuzz_$name"
    targets+=("$name")
  done
fi

if [[ "$group" != reinf ]]; then
  # The contract code of the tests' catalogue and of the production postal-code unit, generated
  # here; a file is replaced only when its text changed, so unchanged code is not rebuilt.
  gen="$out/gen"
  fresh="$out/gen.new"
  rm -rf "$fresh"
  python3 "$src/contracts/generator/gen_contracts.py" --units "$src/tests/contracts/catalogue/units.txt" \
    --settings "$src/contracts/model/namespaces.def" --out "$fresh/testcontracts" --prefix testcontracts \
    --list-namespace testcontracts --cpp-root testcontracts "$src"/tests/contracts/catalogue/*.cat
  python3 "$src/contracts/generator/gen_contracts.py" --units "$src/contracts/model/units.txt" \
    --settings "$src/contracts/model/namespaces.def" --out "$fresh/contracts/gen" --prefix contracts/gen \
    --list-namespace contracts $(find "$src/contracts/freight" "$src/contracts/partners" -name '*.cat' | sort)
  (cd "$fresh" && find . -type f -name '*.[ch]*' -print) | while read -r f; do
    if ! cmp -s "$fresh/$f" "$gen/$f"; then
      mkdir -p "$(dirname "$gen/$f")"
      cp "$fresh/$f" "$gen/$f"
    fi
  done
  rm -rf "$fresh"
  # The invoker's HTTPS transport comes along (never called here) with what it links.
  sources=(platform/core/TDateTime.cpp platform/core/NumberText.cpp platform/dfe/DFeUtil.cpp platform/dfe/HttpTransporte.cpp
           platform/dfe/PfxCertificate.cpp
           $(cd "$src" && ls platform/soap/*.cpp) contracts/model/NamespaceSettings.cpp
           contracts/model/UnitRegistration.cpp
           $(ls "$gen"/testcontracts/*.cpp)
           "$gen/contracts/gen/ActionWebService.cpp" "$gen/contracts/gen/ISDMCep.cpp"
           "$gen/contracts/gen/Unit_WS_CEP.cpp")
  xml=($(pkg-config --cflags libxml-2.0 xmlsec1-openssl))
  compile soap "-I$gen ${xml[*]}" "$src/platform" "$src/contracts/model" "$gen"
  soap_objects=("${objects[@]}")
  $launcher "$cxx" "${flags[@]}" "${qt[@]}" -I"$gen" "${xml[@]}" "$src/fuzz/fuzz_soap.cpp" -c -o "$out/obj/fuzz_soap.o"
  "$cxx" "${flags[@]}" "$out/obj/fuzz_soap.o" "${soap_objects[@]}" \
    $(pkg-config --libs Qt6Core libxml-2.0 xmlsec1-openssl libcurl openssl) -o "$out/fuzz_soap"
  targets+=(soap)
fi

# Seeds: the hand-written answers of the tests, and the inputs of crashes found and fixed.
failed=0
for name in "${targets[@]}"; do
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  if [[ "$name" == soap ]]; then
    cp -n "$src"/tests/contracts/goldens/*.xml "$src"/fuzz/soap-seeds/* "$corpus"/ 2>/dev/null || true
    dict="$src/fuzz/soap.dict"
  else
    cp -n "$src"/tests/reinf/model/fixtures/returns/*.xml "$src"/fuzz/regressions/* "$corpus"/ 2>/dev/null || true
    dict="$src/fuzz/readers.dict"
  fi
  echo "== fuzz_$name for ${seconds}s"
  if ! "$out/fuzz_$name" "$corpus" -dict="$dict" -max_total_time="$seconds" \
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
