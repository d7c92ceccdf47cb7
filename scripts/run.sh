#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host program on the demo database
# (created on first use in ~/.local/share/kavro-reinf/demo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/host/kavro-host" "$@"
