#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fills a directory with sample files of the kinds the tool meets: Japanese, mixed-case, dot-less and
# many-dot names, numbered names, a hidden file and a subdirectory (the last two are left alone).
set -euo pipefail
dir=$1
cd "$dir"
for name in 写真.jpg 書類_2.pdf 書類_10.pdf README readme.txt Alpha.TXT archive.tar.gz メモ \
            img2.png img10.png "space name.doc"; do
    printf 'sample file %s\n' "$name" >"$name"
done
printf 'hidden\n' >.hidden
mkdir -p subdir
printf 'inside a subdirectory\n' >subdir/keep.txt
