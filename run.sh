#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the tool.
# The tool renames the files of the directory it starts in, so it is never started in the source tree:
#   ./run.sh         starts it in a fresh demo directory of sample files
#   ./run.sh DIR     starts it in DIR
set -euo pipefail
cd "$(dirname "$0")"
. scripts/install-deps.sh
zorvel_install_deps

if [ $# -gt 0 ]; then
    dir=$(cd "$1" && pwd)
else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/zorvel-demo.XXXXXX")
    scripts/make-demo.sh "$dir"
    echo "Demo directory: $dir"
fi
make run DIR="$dir"
