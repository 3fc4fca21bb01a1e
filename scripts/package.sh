#!/usr/bin/env bash
# Builds the packages in Release: the Debian package, which keeps odds.xml in the user's data
# folder (BRENLOW_FEED_DIR=user), and a .tar.gz of the folder build, which keeps it beside the
# program. Prints the path of each. PACKAGE_DIR picks the build folders' parent (default: build-package).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
package_dir=${PACKAGE_DIR:-build-package}

# Debian's hardening flags (relro, bindnow, fortify, stack protector), as a Debian build uses.
flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
cxxflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $flags"
ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)

# The two builds differ only where the feed folder is decided, so the second takes the first's
# objects from ccache; paths are hashed relative to the source folder, so they match.
export CCACHE_DIR=${CCACHE_DIR:-$root/$package_dir/ccache} CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

build() { # feed-dir generator
  local dir="$package_dir/$1"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRENLOW_FEED_DIR="$1" \
      -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
      -DBRENLOW_BUILD_TESTS=OFF -DBRENLOW_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
  cmake --build "$dir"
  (cd "$dir" && cpack -G "$2" >/dev/null)
}

build user DEB
build beside TGZ
ls "$root/$package_dir"/user/brenlow_*.deb "$root/$package_dir"/beside/brenlow-*.tar.gz
