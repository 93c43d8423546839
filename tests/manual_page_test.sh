#!/usr/bin/env bash
# The manual page renders with groff's warnings on and not one of them raised.
set -euo pipefail
warnings=$(groff -man -Tutf8 -ww "$1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
