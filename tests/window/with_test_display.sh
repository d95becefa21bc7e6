#!/usr/bin/env bash
# Runs the command on the virtual display with the web view set up for it:
# software rendering, no sandbox (the tests may run as root), a private bus.
set -euo pipefail
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
export LIBGL_ALWAYS_SOFTWARE=1
export NO_AT_BRIDGE=1
exec dbus-run-session -- "$@"
