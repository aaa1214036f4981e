#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and prefix, then checks the freedesktop layout and
# that the installed game runs from anywhere with only what was installed.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

DESTDIR="$root/dest" cmake --install "$build" --prefix /opt/duohop >/dev/null
prefix="$root/dest/opt/duohop"
for f in bin/duohop share/applications/duohop.desktop share/duohop/assets/Audio/music.ogg \
         share/duohop/assets/Audio/fall.wav share/duohop/assets/UI/icon_share.png; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
for size in 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/duohop.png"
  [ -s "$icon" ] || fail "missing the ${size}px icon"
  # PNG width and height are big-endian at bytes 16 and 20.
  [ "$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')" = "${size}x${size}" ] ||
    fail "the ${size}px icon has the wrong size"
done
[ ! -e "$prefix/share/duohop/assets/.stamp" ] || fail "the build stamp was installed"
grep -q '^Exec=duohop$' "$prefix/share/applications/duohop.desktop" || fail "desktop entry has no Exec"
grep -q '^Icon=duohop$' "$prefix/share/applications/duohop.desktop" || fail "desktop entry has no Icon"

# The installed game, moved away from the build and run from elsewhere, finds its own assets.
mv "$prefix" "$root/moved"
cd "$root"
"$root/moved/bin/duohop" --version | grep -Eq '^duohop [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"
"$root/moved/bin/duohop" --help | grep -q "$root/moved/share/duohop/assets" ||
  fail "--help does not name the installed assets"
"$root/moved/bin/duohop" --headless --seconds 2 --dump "$root/end.json" || fail "the installed game did not run"
grep -q '"frame": 120' "$root/end.json" || fail "the installed game's dump is wrong"
echo "install_test: ok"
