#!/usr/bin/env bash
# Plants one offence at a time in a scratch tree and checks that check_layers.sh names it,
# and that the allowed forms pass. Usage: check_layers_selftest.sh SCRATCH_DIR
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_layers.sh"
scratch="${1:?scratch folder}/layers-selftest"
failed=0

# case NAME FILE LINE EXPECT: EXPECT is "ok" or a fragment of the offence report.
case_() {
    local name="$1" file="$2" line="$3" expect="$4" out status
    rm -rf "$scratch"
    mkdir -p "$scratch/$(dirname "$file")" "$scratch/platform/core"
    echo '#include "platform/core/Types.h"' > "$scratch/platform/core/Scene.cpp"
    printf '// planted\n%s\n' "$line" > "$scratch/$file"
    set +e
    out="$("$check" "$scratch" 2>&1)"
    status=$?
    set -e
    if [ "$expect" = ok ]; then
        [ "$status" -eq 0 ] || { echo "FAIL $name: refused: $out"; failed=1; }
    elif [ "$status" -eq 0 ] || [[ "$out" != *"$file:2 includes $expect"* ]]; then
        echo "FAIL $name: status $status: $out"
        failed=1
    fi
}

case_ "platform includes game" platform/time/Random.cpp '#include "game/model/Tuning.h"' "game/model/Tuning.h"
case_ "core reaches the engine" platform/core/SceneObject.cpp '#include "platform/engine/Engine.h"' "platform/engine/Engine.h"
case_ "render reaches the app" platform/render/gl/GlRenderer.cpp '#include "platform/app/Options.h"' "platform/app/Options.h"
case_ "SDL in the game" game/ui/Fade.cpp '#include <SDL.h>' "<SDL.h>"
case_ "SDL in the mixer core" platform/audio/mix/Mixer.cpp '#include <SDL_audio.h>' "<SDL_audio.h>"
case_ "SDL outside sdl/" platform/app/Startup.cpp '  #  include <SDL_events.h>' "<SDL_events.h>"
case_ "GL in sdl/" platform/app/sdl/Window.cpp '#include <GLES3/gl3.h>' "<GLES3/gl3.h>"
case_ "Bullet outside bullet/" platform/physics/Physics.h '#include <btBulletDynamicsCommon.h>' "<btBulletDynamicsCommon.h>"
case_ "SQLite outside sqlite/" platform/prefs/PrefStore.cpp '#include <sqlite3.h>' "<sqlite3.h>"
case_ "JNI outside jni/" platform/services/Services.cpp '#include <jni.h>' "<jni.h>"
case_ "JNI in the window tests" tests/window/Bridge.cpp '#include "jni.h"' "<jni.h>"
case_ "SDL in sdl/" platform/app/sdl/Window.cpp '#include <SDL.h>' ok
case_ "GL in gl/" platform/render/gl/GlHeaders.h '#include <GLES3/gl3.h>' ok
case_ "JNI in jni/" platform/services/jni/Bridge.cpp '#include <jni.h>' ok
case_ "SQLite in its tests" tests/platform/prefs/StoreTest.cpp '#include <sqlite3.h>' ok
case_ "the engine includes the app's neighbours" platform/engine/Engine.cpp '#include "platform/core/Scene.h"' ok
rm -rf "$scratch"
[ "$failed" -eq 0 ] && echo "layers self-test: ok"
exit "$failed"
