#!/usr/bin/env bash
# ./dev.sh run   install what is missing, build the program alone, start it
# ./dev.sh test  install what is missing, build everything (tests, benchmarks,
#                the simulator program), run every test
# ./dev.sh sim   like run, but builds and starts the program over the simulated
#                devices (ESCDESK_SIM picks one; ESCDESK_SIM_CONFIG=sim/config.dat
#                shows every device-menu item)
# ./dev.sh bench install what is missing, build everything, run every benchmark
#                (bin/bench_*); further arguments go to each, e.g.
#                --benchmark_filter=Startup
# ./dev.sh bench-check  like bench, but each benchmark runs once; fails when a
#                program fails or a benchmark reports an error
# ./dev.sh sanitize  every test built with clang under the address and
#                undefined-behaviour sanitizers (in build-asan), stopping at
#                the first report
# ./dev.sh fuzz [seconds]  build the fuzz programs (in build-fuzz), run each
#                over its seeds and regression cases, then fuzz each afresh
#                for `seconds` (default 60); findings land in build-fuzz/findings
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libhidapi-dev libudev-dev libsqlite3-dev libtomcrypt-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth fonts-wqy-microhei fonts-liberation2 poppler-utils
)
# Only the sanitizer and fuzz builds use clang.
CLANG_PACKAGES=(clang llvm libclang-rt-14-dev)

# install_missing [package...]: the packages of every build, and those named.
install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# build [target...]: the named targets (with what they need), or everything.
build() {
  install_missing
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    # Optimised, without debug information: that takes a third of the build
    # time. For a debugger: BUILD_DIR=build-debug ESCDESK_BUILD_TYPE=Debug.
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${ESCDESK_BUILD_TYPE:-Release}" \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
  fi
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}

# A clang build with the sanitizers in a folder of its own ($1), beside the
# gcc one. -O1 and line tables only: the checks stay, the build is quicker.
clang_build() {
  local dir=$1; shift
  install_missing "${CLANG_PACKAGES[@]}"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" \
      -DESCDESK_BUILD_BENCH=OFF "$@"
  fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# run_fuzzer <log> <program> <arguments...>: in the scratch folder $run.
run_fuzzer() {
  local log=$1; shift
  if ! (cd "$run" && "$@" </dev/null >"$log" 2>&1); then
    tail -n 60 "$log" >&2
    echo "$(basename "$1") found a fault; the input is in $findings" >&2
    exit 1
  fi
}

fuzz() {
  local seconds=${1:-60}
  local dir=build-fuzz
  clang_build "$dir" -DESCDESK_FUZZ=ON -DESCDESK_BUILD_TESTS=OFF
  cmake --build "$dir" -j "$(nproc)" --target escdesk_fuzzers
  # Absolute paths: the programs run in a scratch folder, where their
  # program log goes to /dev/null.
  local root=$PWD
  local findings="$root/$dir/findings" run="$root/$dir/run"
  mkdir -p "$findings" "$run"
  for f in tests/fuzz/fuzz_*.cpp; do
    local name
    name=$(basename "$f" .cpp); name=${name#fuzz_}
    local bin="$root/$dir/bin/fuzz_$name" corpus="$root/tests/fuzz/corpus/$name"
    local regressions="$root/tests/fuzz/regressions/$name" work="$root/$dir/work/$name"
    mkdir -p "$work" "$corpus" "$regressions"
    local args=(-dict="$root/tests/fuzz/dictionary.txt" -timeout=10 -rss_limit_mb=2048
                -artifact_prefix="$findings/$name-")
    echo "== fuzz_$name: seeds and regression cases, then ${seconds}s fresh"
    run_fuzzer "$work.replay.log" "$bin" "${args[@]}" -runs=0 "$corpus" "$regressions"
    run_fuzzer "$work.log" "$bin" "${args[@]}" -max_total_time="$seconds" "$work" "$corpus"
    grep -E '^#[0-9]+[[:space:]]+DONE' "$work.log" || true
  done
}

# Without a display (a server, CI) the window is drawn offscreen.
gui_env() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: running with QT_QPA_PLATFORM=offscreen" >&2
    export QT_QPA_PLATFORM=offscreen
  fi
}

cmd=${1:-run}
case "$cmd" in
  run)
    # The program alone (the side files come with the configuration): the
    # tests and benchmarks wait for ./dev.sh test.
    build escdesk; gui_env
    exec "$BUILD_DIR/bin/escdesk" ;;
  sim)
    build escdesk-sim; gui_env
    if [ -n "${ESCDESK_SIM_CONFIG:-}" ]; then
      # The program reads config.dat beside itself: run it from a folder of
      # its own (hard links to build/bin) with this file as its config.dat,
      # so the shipped switches stay as they are.
      config="$ESCDESK_SIM_CONFIG"   # relative to the repository or to where dev.sh was called
      [ -f "$config" ] || config="$OLDPWD/$ESCDESK_SIM_CONFIG"
      [ -f "$config" ] || { echo "ESCDESK_SIM_CONFIG: no file $ESCDESK_SIM_CONFIG" >&2; exit 2; }
      run_dir="$BUILD_DIR/sim-config"
      rm -rf "$run_dir"
      cp -al "$BUILD_DIR/bin" "$run_dir" 2>/dev/null || cp -a "$BUILD_DIR/bin" "$run_dir"
      rm -f "$run_dir/config.dat"
      cp "$config" "$run_dir/config.dat"
      exec "$run_dir/escdesk-sim"
    fi
    exec "$BUILD_DIR/bin/escdesk-sim" ;;
  test)
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" </dev/null ;;
  sanitize)
    clang_build build-asan -DESCDESK_SANITIZE=ON
    cmake --build build-asan -j "$(nproc)"
    # The tests mostly wait on the simulated devices: twice the cores.
    ctest --test-dir build-asan --output-on-failure -j "$(( $(nproc) * 2 ))" </dev/null ;;
  fuzz)
    shift
    fuzz "${1:-60}" ;;
  bench)
    shift
    build
    for b in "$BUILD_DIR"/bin/bench_*; do
      [ -x "$b" ] && "$b" --benchmark_counters_tabular=true "$@"
    done ;;
  bench-check)
    build
    failed=0
    ran=0
    out=$(mktemp -d)
    for b in "$BUILD_DIR"/bin/bench_*; do
      [ -x "$b" ] || continue
      name=$(basename "$b")
      ran=$((ran + 1))
      if ! ESCDESK_BENCH_ONCE=1 "$b" --benchmark_out="$out/$name.json" --benchmark_out_format=json \
          </dev/null >"$out/$name.txt" 2>&1; then
        echo "FAILED: $name exited with an error" >&2
        cat "$out/$name.txt" >&2
        failed=1
      elif ! grep -q '"name"' "$out/$name.json"; then
        echo "FAILED: $name ran no benchmark" >&2
        failed=1
      elif grep -q '"error_occurred": *true' "$out/$name.json"; then
        echo "FAILED: $name:" >&2
        grep -o '"error_message": *"[^"]*"' "$out/$name.json" >&2
        failed=1
      else
        echo "ok: $name"
      fi
    done
    rm -rf "$out"
    [ "$ran" -gt 0 ] || { echo "FAILED: no benchmark programs in $BUILD_DIR/bin" >&2; failed=1; }
    exit "$failed" ;;
  *)
    echo "usage: $0 run|test|sim|bench|bench-check|sanitize|fuzz [seconds]" >&2; exit 2 ;;
esac
