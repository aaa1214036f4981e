#!/usr/bin/env bash
# Plants upward, sideways and backend includes in a file compiled with a library's own include
# folders (as the build compiles that library's sources) and checks that each fails to compile,
# and that the allowed forms compile.
# Usage: check_includes_selftest.sh CXX INCLUDES_DIR SCRATCH_DIR [windowed]
#   INCLUDES_DIR holds one file per layer (core.txt, game.txt, ...): its include folders, one a
#   line, written by cmake/Layers.cmake.
set -euo pipefail
cxx="${1:?compiler}"
includes="${2:?include lists}"
scratch="${3:?scratch folder}/layers-includes-selftest"
windowed="${4:-}"
failed=0
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

# case_ LAYER HEADER EXPECT: EXPECT is "ok" or "refused".
case_() {
    local layer="$1" header="$2" expect="$3" flags=() dir out status
    while IFS= read -r dir; do
        [ -n "$dir" ] && flags+=("-I$dir")
    done <"$includes/${layer//\//_}.txt"
    printf '#include "%s"\n' "$header" >"$scratch/planted.cpp"
    set +e
    out="$("$cxx" -std=c++20 -fsyntax-only -DGLM_FORCE_SILENT_WARNINGS "${flags[@]}" \
        "$scratch/planted.cpp" 2>&1)"
    status=$?
    set -e
    if [ "$expect" = ok ] && [ "$status" -ne 0 ]; then
        echo "FAIL $layer including $header: refused: $(echo "$out" | head -n 3)"
        failed=1
    elif [ "$expect" = refused ]; then
        if [ "$status" -eq 0 ]; then
            echo "FAIL $layer including $header: compiled"
            failed=1
        elif [[ "$out" != *"${header}: No such file"* ]]; then
            echo "FAIL $layer including $header: failed for another reason: $(echo "$out" | head -n 3)"
            failed=1
        fi
    fi
}

case_ core platform/engine/Engine.h refused                 # upward: core -> engine
case_ core platform/ui/UI.h refused                         # upward: core -> ui
case_ time platform/render/Camera.h refused                 # upward: time -> render
case_ input platform/physics/Physics.h refused              # sideways: the same level
case_ assets platform/audio/Audio.h refused                 # upward: assets -> audio
case_ engine platform/app/Options.h refused                 # upward: engine -> app
case_ engine platform/physics/bullet/PhysicsCore.h refused  # a module's private part
case_ game platform/physics/bullet/PhysicsCore.h refused    # the game -> a backend
case_ game platform/prefs/sqlite/SqlitePrefStore.h refused
case_ game platform/services/sqlite/SqliteScoreStore.h refused
case_ app platform/physics/bullet/PhysicsCore.h refused
case_ core platform/core/Scene.h ok
case_ core platform/time/Timers.h ok
case_ engine platform/engine/Engine.h ok
case_ game platform/engine/Engine.h ok
case_ game platform/services/local/LocalGamesServices.h ok
case_ prefs/sqlite platform/prefs/sqlite/SqlitePrefStore.h ok
if [ "$windowed" = windowed ]; then
    case_ game platform/render/gl/GlRenderer.h refused
    case_ game platform/audio/sdl/SdlAudioBackend.h refused
    case_ render platform/render/gl/GlRenderer.h refused    # a module never sees its backend
    case_ app platform/render/gl/GlRenderer.h refused       # only the SDL driver builds it
    case_ app/sdl platform/render/gl/GlRenderer.h ok
fi
[ "$failed" -eq 0 ] && echo "layers include self-test: ok"
exit "$failed"
