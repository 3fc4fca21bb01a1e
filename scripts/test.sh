#!/usr/bin/env bash
# Installs what is missing, builds Brenlow with warnings as errors, and runs every test.
# Then, unless it is the sanitizer build, builds the packages and checks them.
# Extra arguments go to CMake; BUILD_DIR picks the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENLOW_WERROR=ON "$@"
cmake --build "$build_dir"
case " $* " in
  *BRENLOW_SANITIZE=ON*)
    # AddressSanitizer's dlopen stands between a program and the download module it loads, so
    # the program's run path no longer finds the module: name its folder.
    LD_LIBRARY_PATH="$(cd "$build_dir" && pwd)/feed${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    export LD_LIBRARY_PATH
    # What the system's libraries keep until exit is no leak of ours. The window's tests also
    # unwind slowly: Qt is built without frame pointers (tests/app/CMakeLists.txt).
    LSAN_OPTIONS="suppressions=$(pwd)/tests/app/system-leaks.supp"
    export LSAN_OPTIONS
    ;;
esac
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j "$(nproc)"
case " $* " in
  *BRENLOW_SANITIZE=ON*) ;;
  *) scripts/package.sh && scripts/check-package.sh ;;
esac
