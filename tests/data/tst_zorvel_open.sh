#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher the file managers call: it must start the program, without arguments, in exactly the directory
# it was given, whatever bytes its name holds, and start nothing for anything that is not a directory.
# Usage: tst_zorvel_open.sh path/to/zorvel-open
set -uo pipefail
launcher=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 passed=0

# A stand-in for the program beside a copy of the launcher: it reports where it was started, and with what.
mkdir "$work/bin" "$work/top" "$work/elsewhere"
cp "$launcher" "$work/bin/zorvel-open"
cat >"$work/bin/zorvel" <<'FAKE'
#!/bin/sh
pwd -P >"$ZORVEL_TEST_RECORD"
echo "arguments: $#" >>"$ZORVEL_TEST_RECORD"
FAKE
chmod +x "$work/bin/zorvel" "$work/bin/zorvel-open"
ln -s "$work/bin/zorvel-open" "$work/elsewhere/linked-launcher"
export ZORVEL_TEST_RECORD=$work/record

cd "$work/top"
nonutf8=$(printf 'sjis-\x83\x5c-\xff')
for name in plain "with  spaces" -dash -- - "$nonutf8" $'new\nline' 'back\slash' "cdpath" "sub/inner"; do
    mkdir -p -- "$name"
done
mkdir -p "$work/elsewhere/cdpath" "$work/target"
ln -s "$work/target" link-to-dir
touch plain-file
mkfifo fifo
ln -s plain-file link-to-file
ln -s missing dangling

pass() { passed=$((passed + 1)); }
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# starts NAME EXPECTED [LAUNCHER]: the program ran once, without arguments, in EXPECTED.
starts() {
    local name=$1 expected=$2 run=${3:-$work/bin/zorvel-open}
    rm -f "$ZORVEL_TEST_RECORD"
    if ! CDPATH=$work/elsewhere "$run" "$name" 2>"$work/stderr"; then
        fail "refused $(printf %q "$name"): $(cat "$work/stderr")"
        return
    fi
    local want
    want=$(cd -P -- "$expected" && pwd -P && echo "arguments: 0")
    if [ "$(cat "$ZORVEL_TEST_RECORD" 2>/dev/null)" = "$want" ]; then
        pass
    else
        fail "$(printf %q "$name") started: $(printf %q "$(cat "$ZORVEL_TEST_RECORD" 2>/dev/null)")"
    fi
}

# refuses ARGS...: an error status, a message, and the program never started.
refuses() {
    rm -f "$ZORVEL_TEST_RECORD"
    if "$work/bin/zorvel-open" "$@" 2>"$work/stderr"; then
        fail "accepted $(printf '%q ' "$@")"
    elif [ -e "$ZORVEL_TEST_RECORD" ]; then
        fail "started the program for $(printf '%q ' "$@")"
    elif [ ! -s "$work/stderr" ]; then
        fail "no message for $(printf '%q ' "$@")"
    else
        pass
    fi
}

for name in plain "with  spaces" -dash -- - "$nonutf8" $'new\nline' 'back\slash' cdpath sub/inner; do
    starts "$name" "$work/top/$name"
done
starts link-to-dir "$work/target"
# ".." is taken after the link, as the kernel takes it.
starts link-to-dir/.. "$work"
starts "$work/top/-dash" "$work/top/-dash"
starts plain "$work/top/plain" "$work/elsewhere/linked-launcher"

refuses
refuses plain -dash
refuses ""
refuses missing
refuses plain-file
refuses fifo
refuses link-to-file
refuses dangling

echo "$passed passed, $failures failed"
((failures == 0))
