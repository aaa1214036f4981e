#!/usr/bin/env bash
# Sets up, builds (release) and starts the game in a window. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target duohop
# Without a display SDL would draw on its offscreen driver: the game would run unseen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "play: there is no display here (DISPLAY and WAYLAND_DISPLAY are unset), so no window" >&2
  echo "play: can open. Run this from a desktop session, or under a virtual display:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x2048x24' scripts/play.sh --seconds 5 --screenshot shot.png" >&2
  exit 1
fi
exec build/release/duohop "$@"
