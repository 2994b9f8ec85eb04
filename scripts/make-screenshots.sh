#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures of the windows as a desktop shows them, frames included: a release build
# on a fresh demo directory, on an X server of its own (Xvfb) under the openbox window manager.
#   scripts/make-screenshots.sh     writes docs/main-window.png, docs/confirm-view.png, docs/finished-view.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${ZORVEL_SCREENSHOTS_SERVER:-}" ]; then
    for tool in Xvfb openbox xprop xwininfo xdotool import; do
        command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh installs it)"; exit 2; }
    done
    make -C "$root" release >/dev/null
    export ZORVEL_SCREENSHOTS_SERVER=1
    exec "$root/tests/ui/under-window-manager.sh" "$0" "$@"
fi

bin=$root/build/release/ui/zorvel
# Photos, short enough for the directory list.
demo=$(mktemp -d "${TMPDIR:-/tmp}/写真.XXXX")
trap 'kill "${app:-}" 2>/dev/null; rm -rf "$demo"' EXIT
"$root/scripts/make-demo.sh" "$demo"
(cd "$demo" && exec "$bin") &
app=$!

# The first visible window of that title, once the window manager has framed it.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS | grep -q = && { echo "$id"; return; }
        sleep 0.1
    done
    echo "no window \"$1\"" >&2
    exit 1
}
# Left, top, width and height of the client area.
client() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                             /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
# The same for the frame around it.
frame() {
    local x y w h l r t b
    read -r x y w h < <(client "$1")
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
click() {
    local x y w h
    read -r x y w h < <(client "$1")
    xdotool mousemove $((x + $2)) $((y + $3)) click 1
}
# The pointer out of the way, so that no hint comes up, and the windows painted.
shoot() {
    local x y w h
    xdotool mousemove 1000 750
    sleep 1
    read -r x y w h < <(frame "$1")
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$root/docs/$2"
}

main=$(window "Zorvel Tool Ver.1.00 For W95")
shoot "$main" main-window.png
click "$main" 260 200 # the start button
dialog=$(window "ﾀﾞｲｱﾛｸﾞ")
shoot "$dialog" confirm-view.png
click "$dialog" 115 94 # OK
main=$(window "Zorvel Tool Ver.1.00 For W95")
for _ in $(seq 100); do ls "$demo" | grep -q FaileName_ && break; sleep 0.1; done
shoot "$main" finished-view.png
click "$dialog" 157 92 # 了解
