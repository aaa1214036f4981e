#!/usr/bin/env bash
# Plants one offence at a time in a scratch tree and checks that check_layers.sh names it,
# and that the allowed forms pass. Usage: check_layers_selftest.sh SCRATCH_DIR
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_layers.sh"
scratch="${1:?scratch folder}/layers-selftest"
failed=0

# case_ NAME FILE LINE EXPECT [EXISTING...]: plants LINE as line 2 of FILE; EXPECT is "ok" or a
# fragment of the report that must follow "FILE:2 ". EXISTING files are created empty first
# (the targets a relative include resolves to).
case_() {
    local name="$1" file="$2" line="$3" expect="$4" out status f
    shift 4
    rm -rf "$scratch"
    mkdir -p "$scratch/$(dirname "$file")" "$scratch/platform/core"
    echo '#include "platform/core/Types.h"' >"$scratch/platform/core/Scene.cpp"
    for f in "$@"; do
        mkdir -p "$scratch/$(dirname "$f")"
        : >"$scratch/$f"
    done
    printf '// planted\n%s\n' "$line" >"$scratch/$file"
    set +e
    out="$("$check" "$scratch" 2>&1)"
    status=$?
    set -e
    if [ "$expect" = ok ]; then
        [ "$status" -eq 0 ] || { echo "FAIL $name: refused: $out"; failed=1; }
    elif [ "$status" -eq 0 ] || [[ "$out" != *"$file:2 $expect"* ]]; then
        echo "FAIL $name: status $status: $out"
        failed=1
    fi
}

# Upward and sideways, by the module order.
case_ "platform includes game" platform/time/Random.cpp '#include "game/model/Tuning.h"' \
    "includes game/model/Tuning.h"
case_ "core reaches the engine" platform/core/SceneObject.cpp '#include "platform/engine/Engine.h"' \
    "includes platform/engine/Engine.h"
case_ "core reaches the UI" platform/core/SceneObject.h '#include "platform/ui/UI.h"' \
    "includes platform/ui/UI.h: core may not use ui"
case_ "time reaches render" platform/time/Timers.cpp '#include "platform/render/Camera.h"' \
    "includes platform/render/Camera.h: time may not use render"
case_ "input beside physics" platform/input/Input.cpp '#include "platform/physics/Physics.h"' \
    "includes platform/physics/Physics.h: input may not use physics"
case_ "assets reach audio" platform/assets/AssetStore.h '#include "platform/audio/Audio.h"' \
    "includes platform/audio/Audio.h: assets may not use audio"
case_ "render reaches the app" platform/render/gl/GlRenderer.cpp '#include "platform/app/Options.h"' \
    "includes platform/app/Options.h"
# Relative includes: refused as spelt, and judged where they lead.
case_ "relative include" platform/core/Scene.h '#include "../engine/Engine.h"' \
    'includes "../engine/Engine.h": a relative include' platform/engine/Engine.h
case_ "relative include resolved" platform/core/Scene.h '#include "../engine/Engine.h"' \
    "includes platform/engine/Engine.h: core may not use engine" platform/engine/Engine.h
case_ "relative include into the game" platform/app/Startup.cpp \
    '#include "../../game/flow/GameController.h"' "includes game/flow/GameController.h" \
    game/flow/GameController.h
case_ "relative include in the UI" platform/ui/UI.cpp '#include "../engine/Engine.h"' \
    'includes "../engine/Engine.h"'
# What a package manager installed in the tree is not judged (the browser test's packages).
case_ "installed packages" tests/web/node_modules/pkg/interface.c '#include "../quickjs/quickjs.h"' \
    ok
# Backend folders' headers.
case_ "game includes Bullet's world" game/balls/Ball3D.cpp \
    '#include "platform/physics/bullet/PhysicsCore.h"' \
    "includes platform/physics/bullet/PhysicsCore.h: the game never includes a backend header"
case_ "game includes the GL renderer" game/scene/GameScene.cpp '#include "platform/render/gl/GlRenderer.h"' \
    "includes platform/render/gl/GlRenderer.h: the game never"
case_ "game includes the SDL sound" game/services/BackgroundMusic.cpp \
    '#include "platform/audio/sdl/SdlAudioBackend.h"' "includes platform/audio/sdl/SdlAudioBackend.h"
case_ "a module's face includes its backend" platform/physics/Physics.h \
    '#include "platform/physics/bullet/PhysicsCore.h"' "includes platform/physics/bullet/PhysicsCore.h"
case_ "a backend reaches another technology" platform/render/gl/GlMesh.cpp \
    '#include "platform/prefs/sqlite/SqlitePrefStore.h"' "includes platform/prefs/sqlite/SqlitePrefStore.h"
# The engine context, named below the engine.
case_ "core calls Engine::current()" platform/core/SceneObject.cpp \
    '    auto& engine = engine::Engine::current();' "names Engine::current()"
case_ "ui calls Engine::current()" platform/ui/UI.cpp 'void f() { engine::Engine::current().ui(); }' \
    "names Engine::current()"
# System headers of the backends.
case_ "SDL in the game" game/ui/Fade.cpp '#include <SDL.h>' "includes <SDL.h>"
case_ "SDL in the mixer core" platform/audio/mix/Mixer.cpp '#include <SDL_audio.h>' "includes <SDL_audio.h>"
case_ "SDL outside sdl/" platform/app/Startup.cpp '  #  include <SDL_events.h>' "includes <SDL_events.h>"
case_ "GL in sdl/" platform/app/sdl/Window.cpp '#include <GLES3/gl3.h>' "includes <GLES3/gl3.h>"
case_ "Bullet outside bullet/" platform/physics/Physics.h '#include <btBulletDynamicsCommon.h>' \
    "includes <btBulletDynamicsCommon.h>"
case_ "SQLite outside sqlite/" platform/prefs/PrefStore.cpp '#include <sqlite3.h>' "includes <sqlite3.h>"
case_ "JNI outside jni/" platform/services/Services.cpp '#include <jni.h>' "includes <jni.h>"
case_ "JNI in the window tests" tests/window/Bridge.cpp '#include "jni.h"' "includes <jni.h>"
case_ "SDL in a fuzz target" fuzz/InputFuzz.cpp '#include <SDL.h>' "includes <SDL.h>"
case_ "Bullet in the game tests" tests/game/BallTest.cpp '#include <btBulletDynamicsCommon.h>' \
    "includes <btBulletDynamicsCommon.h>"
# Allowed forms.
case_ "SDL in sdl/" platform/app/sdl/Window.cpp '#include <SDL.h>' ok
case_ "GL in gl/" platform/render/gl/GlHeaders.h '#include <GLES3/gl3.h>' ok
case_ "JNI in jni/" platform/services/jni/Bridge.cpp '#include <jni.h>' ok
case_ "SQLite in its tests" tests/platform/prefs/StoreTest.cpp '#include <sqlite3.h>' ok
case_ "the engine uses a module below" platform/engine/Engine.cpp '#include "platform/core/Scene.h"' ok
case_ "the assembler builds a backend" platform/app/Options.cpp \
    '#include "platform/prefs/sqlite/SqlitePrefStore.h"' ok
case_ "a backend uses its technology below" platform/prefs/sqlite/SqlitePrefStore.cpp \
    '#include "platform/io/sqlite/SqliteFile.h"' ok
case_ "a module uses its part" platform/audio/Audio.cpp '#include "platform/audio/mix/Mixer.h"' ok
case_ "a backend uses its module" platform/physics/bullet/Rigidbody.cpp '#include "platform/physics/Physics.h"' ok
case_ "an include beside the file" fuzz/InputFuzz.cpp '#include "FuzzSupport.h"' ok fuzz/FuzzSupport.h
case_ "a behaviour reaches for the engine" game/balls/Ball3D.cpp \
    'auto& e = engine::Engine::current();' "names Engine::current(): a behaviour gets"
case_ "a static class reaches the engine" game/persistence/SharedPreferences.cpp \
    'auto& e = engine::Engine::current();' ok
case_ "the game uses the engine" game/balls/Ball3D.cpp '#include "platform/engine/Engine.h"' ok
case_ "tests drive a backend" tests/platform/physics/WorldTest.cpp \
    '#include "platform/physics/bullet/PhysicsCore.h"' ok
rm -rf "$scratch"
[ "$failed" -eq 0 ] && echo "layers self-test: ok"
exit "$failed"
