# SPDX-License-Identifier: GPL-3.0-or-later
# Everyday targets, for a machine that has the tools (./test.sh and ./run.sh install them).
DEBUG_DIR   ?= build/debug
RELEASE_DIR ?= build/release
BENCH_DIR   ?= build/bench
DEB_DIR     ?= build/deb
JOBS        ?= $(shell nproc)
PREFIX      ?= /usr/local
FUZZ_SECONDS ?= 45

.PHONY: build test release bench fuzz run install deb check-deb check-deb-chroot format check-format clean

build:
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE=ON
	cmake --build $(DEBUG_DIR) -j$(JOBS)

test: build
	cd $(DEBUG_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

release:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZORVEL_SANITIZE=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS)

# Release build of the benchmark, then the whole measurement (some minutes); its disk runs go into the build tree.
bench:
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DZORVEL_BENCH=ON -DBUILD_TESTING=OFF -DZORVEL_SANITIZE=OFF
	cmake --build $(BENCH_DIR) -j$(JOBS) --target zorvel_bench
	QT_QPA_PLATFORM=offscreen $(BENCH_DIR)/bench/zorvel_bench --disk "$(abspath $(BENCH_DIR))/bench-data"

# The fuzz targets, built with clang into build/fuzz, each run for FUZZ_SECONDS on its seed corpus.
fuzz:
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# The tool renames the files of the directory it starts in, so it needs one named: make run DIR=path
run: release
	@test -n "$(DIR)" || { echo "make run needs DIR=<directory whose files may be renamed>"; exit 2; }
	cd "$(DIR)" && exec "$(abspath $(RELEASE_DIR))/ui/zorvel"

# make install PREFIX=~/.local installs for one user; DESTDIR=dir stages the files below dir.
install: release
	cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

# The source package and the binary package built from it land in $(DEB_DIR): zorvel_<version>.dsc,
# zorvel_<version>_<arch>.deb and the .changes listing them.
deb:
	scripts/build-deb.sh $(DEB_DIR) $(JOBS)

check-deb: deb
	scripts/check-deb.sh $(DEB_DIR)

# The same source package built in a fresh Debian 12 chroot, checked, and its autopkgtest run in another (root).
check-deb-chroot: deb
	scripts/check-deb-chroot.sh $(DEB_DIR)

format:
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i

check-format:
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
