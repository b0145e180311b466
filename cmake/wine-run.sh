#!/usr/bin/env bash
# Runs a Windows program under the test Wine prefix and display that
# tests/wine/session.sh started for this build tree (see WINE_SESSION_DIR).
set -euo pipefail
session="${WINE_SESSION_DIR:?WINE_SESSION_DIR must name the wine session folder}"
# shellcheck disable=SC1091
source "$session/env"
# On a busy machine Wine's own start of a program now and then fails with its
# internal error before the program ran; such a start is made again.
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
    set +e
    wine "$@" 2>&1 | tee "$output"
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -eq 0 ] || ! grep -q "ShellExecuteEx failed: Internal error" "$output"; then
        exit "$status"
    fi
    echo "wine-run.sh: Wine could not start $1 (attempt $attempt)" >&2
done
exit "$status"
