#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages as the archive does: the source package of this tree first, then the binary
# package from that source package alone, so that a file it lacks fails the build here.
#   scripts/build-deb.sh OUTDIR [JOBS]     writes zorvel_<version>.dsc, .tar.xz, _<arch>.deb and .changes
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
jobs=${2:-$(nproc)}
version=$(dpkg-parsechangelog --file "$root/debian/changelog" --show-field Version)

rm -rf "$out"
mkdir -p "$out/source"
out=$(cd "$out" && pwd)
(cd "$out/source" && dpkg-source --build "$root")
dpkg-source --extract "$out/source/zorvel_$version.dsc" "$out/zorvel-$version"
rm -rf "$out/source"
cd "$out/zorvel-$version"
dpkg-buildpackage --unsigned-source --unsigned-changes -J"$jobs"
