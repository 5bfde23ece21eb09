#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Without a display, the suite runs under a private Xvfb server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=${TILVORA_BUILD_DIR:-build}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
run_ctest=(ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "${run_ctest[@]}"
fi
exec "${run_ctest[@]}"
