#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on an X server of its own (Xvfb) under the openbox window manager, as on a desktop:
#   under-window-manager.sh COMMAND [ARG...]
# Without Xvfb, openbox or xprop the command runs as it is, and a test that needs a window manager skips.
set -u
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || exec "$@"
done
tmp=$(mktemp -d)
cleanup() {
    [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null
    [ -z "${server:-}" ] || kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
# The server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/xcb-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The packaged configuration, not the settings of whoever runs the tests.
config=()
[ -f /etc/xdg/openbox/rc.xml ] && config=(--config-file /etc/xdg/openbox/rc.xml)
openbox --sm-disable "${config[@]}" >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "openbox did not start"; exit 1; }
"$@"
