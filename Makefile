# Everyday targets, for a machine that has the tools (./test.sh and ./run.sh install them).
DEBUG_DIR   ?= build/debug
RELEASE_DIR ?= build/release
JOBS        ?= $(shell nproc)

.PHONY: build test release run format clean

build:
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DZORVEL_SANITIZE=ON
	cmake --build $(DEBUG_DIR) -j$(JOBS)

test: build
	cd $(DEBUG_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

release:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(RELEASE_DIR) -j$(JOBS)

# The tool renames the files of the directory it starts in, so it needs one named: make run DIR=path
run: release
	@test -n "$(DIR)" || { echo "make run needs DIR=<directory whose files may be renamed>"; exit 2; }
	cd "$(DIR)" && exec "$(abspath $(RELEASE_DIR))/ui/zorvel"

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
