#!/usr/bin/env bash
# The main job. Until the host program and the printer exist, it shows what
# the build produced.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Built:"
ls -l build/win32/QNUBackupRestore.dll 2>/dev/null || true
file build/win32/QNUBackupRestore.dll 2>/dev/null || true
