#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the archive would do with the source package make deb built: build it in a fresh Debian 12 chroot
# holding only build-essential and its Build-Depends, as a user other than root; check the result with
# check-deb.sh; then install it in another fresh chroot and run its autopkgtest there.
#   scripts/check-deb-chroot.sh [DIR]     DIR is make deb's output (build/deb); needs root and the network
# to Debian's mirror, mmdebstrap and autopkgtest. The base chroot is kept in build/chroot for the next time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-$root/build/deb}" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check-deb-chroot: needs root (chroot, mounts)"; exit 2; }
for tool in mmdebstrap autopkgtest; do
    command -v "$tool" >/dev/null || { echo "check-deb-chroot: needs $tool (apt install $tool)"; exit 2; }
done
dscs=("$dir"/zorvel_*.dsc)
[ ${#dscs[@]} -eq 1 ] && [ -f "${dscs[0]}" ] || { echo "check-deb-chroot: not one .dsc in $dir (make deb)"; exit 2; }
dsc=${dscs[0]}

base=$root/build/chroot/bookworm-buildd.tar
if [ ! -f "$base" ]; then
    mkdir -p "$(dirname "$base")"
    # mmdebstrap takes the format from the name's ending.
    part=${base%.tar}.part.tar
    mmdebstrap --variant=buildd bookworm "$part" \
        "deb http://deb.debian.org/debian bookworm main" \
        "deb http://deb.debian.org/debian bookworm-updates main" \
        "deb http://deb.debian.org/debian-security bookworm-security main" </dev/null
    mv "$part" "$base"
fi

work=$(mktemp -d "$root/build/chroot/run.XXXXXX")
mounted=()
cleanup() {
    local m
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" || true; done
    # Never into the host's /dev or /proc, should one still be mounted there.
    if findmnt --list --noheadings --output TARGET | grep -qF "$work/"; then
        echo "check-deb-chroot: left $work, something is still mounted in it" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT
# A fresh chroot from the base, able to run apt and programs that need /proc and /dev.
fresh() {
    mkdir "$1"
    tar --directory "$1" --extract --file "$base"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
    mount -t proc proc "$1/proc" && mounted=("$1/proc" "${mounted[@]}")
    mount --bind /dev "$1/dev" && mounted=("$1/dev" "${mounted[@]}")
    mount --bind /dev/pts "$1/dev/pts" && mounted=("$1/dev/pts" "${mounted[@]}")
    chroot "$1" apt-get update -qq
}

build=$work/build
fresh "$build"
mkdir "$build/src"
cp "$dsc" "$dir"/zorvel_*.tar.* "$build/src/"
chroot "$build" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends \
    "/src/$(basename "$dsc")" >"$work/build-dep.log" || { tail -n 20 "$work/build-dep.log"; exit 1; }
chroot "$build" useradd --create-home builder
chroot "$build" chown -R builder /src
chroot "$build" su builder -c "cd /src && dpkg-source --extract $(basename "$dsc") tree && cd tree &&
    dpkg-buildpackage --unsigned-source --unsigned-changes -J$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log"; echo "check-deb-chroot: the build failed in a clean chroot"; exit 1; }
out=$dir/chroot
rm -rf "$out"
mkdir "$out"
find "$build/src" -maxdepth 1 -type f -exec cp {} "$out/" \;
echo "check-deb-chroot: built in a clean Debian 12 chroot: $out"
"$root/scripts/check-deb.sh" "$out"

testbed=$work/testbed
fresh "$testbed"
autopkgtest "$out"/zorvel_*.changes -- chroot "$testbed"
