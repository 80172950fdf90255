#!/usr/bin/env bash
# Installs what this machine is missing, builds LongInt, then runs it (`run`) or every test (`test`).
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
case "$mode" in
  run | test) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

# The window needs Qt 6 and two fonts: Liberation Mono answers for "Courier New",
# Noto CJK draws the labels' Chinese characters.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev fonts-liberation fonts-noto-cjk)
if [ "$mode" = test ]; then
  # GMP is the tests' and benchmarks' oracle, clang builds the fuzz target; the product links neither.
  # Xvfb, xdotool and xprop drive the real window; the validators and dpkg-dev check what installs.
  packages+=(libgtest-dev libbenchmark-dev libgmp-dev xvfb xauth xdotool x11-utils clang libclang-rt-14-dev
    desktop-file-utils appstream dpkg-dev file)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

with_tests=OFF
[ "$mode" = test ] && with_tests=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLONGINT_BUILD_TESTS=$with_tests -DLONGINT_BUILD_BENCH=$with_tests >/dev/null
cmake --build build

if [ "$mode" = run ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/app/longint
  fi
  build/app/longint || true  # says there is no display to open the window on
  echo "The square root of 2 to 100 places, from the command line:"
  exec build/cli/longint-cli sqrt
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"
