#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the windowed game need.
# `--docs` also installs what scripts/player_stats.sh draws its plot with and what the README's
# screenshots are put together with; `--web` what scripts/web.sh builds the browser build with,
# and `--web-test` also its browser test's; `--cross` what scripts/determinism.sh builds and
# runs the other targets with (aarch64 under qemu-user, WebAssembly under node).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libgles-dev libegl-dev
  libbullet-dev libglm-dev libsqlite3-dev libstb-dev zlib1g-dev fonts-dejavu-core nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth mesa-utils libgl1-mesa-dri xdotool
  clang-format sqlite3
  libvorbis-dev
  libcpp-httplib-dev libsodium-dev libpqxx-dev postgresql
  clang libclang-rt-14-dev
  default-jdk-headless
)
for arg in "$@"; do
  case "$arg" in
    --docs) packages+=(gnuplot-nox imagemagick) ;;
    # Debian's emscripten and its acorn; apt-get source; SQLite's generator of its one file;
    # fonttools' pyftsubset for the page's font.
    --web) packages+=(emscripten nodejs node-acorn dpkg-dev tcl fonttools) ;;
    --web-test) packages+=(emscripten nodejs node-acorn dpkg-dev tcl fonttools chromium npm) ;;
    # Debian's aarch64 cross compiler and user-mode emulator, and the browser build's tools.
    --cross) packages+=(g++-aarch64-linux-gnu qemu-user emscripten nodejs node-acorn dpkg-dev tcl) ;;
    *)
      echo "setup: unknown option $arg (--docs, --web, --web-test, --cross)" >&2
      exit 2
      ;;
  esac
done
# A Node.js from elsewhere (a newer one, with its own npm) stays: only a missing one is added.
if command -v node >/dev/null; then
  kept=()
  for p in "${packages[@]}"; do
    case "$p" in
      nodejs) ;;
      npm) command -v npm >/dev/null || kept+=("$p") ;;
      *) kept+=("$p") ;;
    esac
  done
  packages=("${kept[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

# The package step is the only one that needs root: as root it runs here, through sudo when
# sudo is there (env carries DEBIAN_FRONTEND past sudo, which drops the environment), and
# otherwise it says what to run as root and stops.
run_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root, and there is no sudo here; as root, run:" >&2
    echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "setup: then run this script again" >&2
    exit 1
  fi
  run_root=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${run_root[@]}" apt-get update -q
"${run_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
