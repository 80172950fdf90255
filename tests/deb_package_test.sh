#!/bin/sh
# cpack -G DEB from the build folder makes a package with declared dependencies and every installed file.
# Usage: deb_package_test.sh CMAKE BUILD_DIR
set -eu
cpack="$(dirname "$1")/cpack"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$2/CPackConfig.cmake" -B "$out" >"$out/log" 2>&1 || { cat "$out/log"; exit 1; }
deb=$(ls "$out"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
  echo "$depends" | grep -q "$library" || { echo "FAIL: $library is not declared"; exit 1; }
done
files=$(dpkg-deb -c "$deb")
for file in bin/longint bin/longint-cli share/man/man1/longint-cli.1 share/applications/longint.desktop \
  share/metainfo/io.github.longint.LongInt.metainfo.xml share/icons/hicolor/scalable/apps/longint.svg \
  share/icons/hicolor/16x16/apps/longint.png share/icons/hicolor/22x22/apps/longint.png \
  share/icons/hicolor/24x24/apps/longint.png share/icons/hicolor/32x32/apps/longint.png \
  share/icons/hicolor/48x48/apps/longint.png share/icons/hicolor/64x64/apps/longint.png \
  share/icons/hicolor/128x128/apps/longint.png share/icons/hicolor/256x256/apps/longint.png; do
  echo "$files" | grep -q "/usr/$file\$" || { echo "FAIL: the package lacks /usr/$file"; exit 1; }
done
echo "ok: $(basename "$deb")"
