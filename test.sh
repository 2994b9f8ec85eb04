#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting, builds with the sanitizers and runs every test, fuzzes
# the name and number readers for a bounded time, then builds the Debian package and checks it with lintian,
# its fields, contents and metadata (without installing it).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/install-deps.sh
zorvel_install_deps
make check-format
make test
make fuzz FUZZ_SECONDS=10
make check-deb
