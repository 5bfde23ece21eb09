#!/usr/bin/env bash
# Builds everything with a sanitizer and runs the whole test suite under it:
#   scripts/sanitize.sh address   # AddressSanitizer, LeakSanitizer and UBSan, into build-address/
#   scripts/sanitize.sh thread    # ThreadSanitizer, into build-thread/
# Extra arguments go to ctest (for example -R 'Menu' or -L unit).
# TILVORA_JOBS sets the build and test parallelism (default: the core count).
# Builds and tests run at the lowest priority: a sanitizer build is slow and
# should not starve an interactive machine.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-}
case "$kind" in
  address | thread) shift ;;
  *)
    echo "usage: scripts/sanitize.sh address|thread [ctest arguments]" >&2
    exit 2
    ;;
esac
bash scripts/install-deps.sh
build_dir=${TILVORA_BUILD_DIR:-build-$kind}
jobs=${TILVORA_JOBS:-$(nproc)}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILVORA_SANITIZE="$kind" >/dev/null
fi
nice -n 19 cmake --build "$build_dir" -j "$jobs"

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Every finding fails its test: UBSan stops at the first report (the build
# turns recovery off), ASan and TSan report and end the test with an error.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}

run_ctest=(nice -n 19 ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 1200 "$@")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${run_ctest[@]}"
fi
exec "${run_ctest[@]}"
