#!/usr/bin/env bash
# Installs what is needed, builds the Linux program into build/ and starts it
# (scripts/start-built.sh says how).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec bash scripts/start-built.sh build
