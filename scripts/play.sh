#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd "${TILVORA_BUILD_DIR:-build}"
exec ./tilvora6 "$@"
