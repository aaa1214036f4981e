#!/usr/bin/env bash
# Keeps the layers pointing one way. Fails (status 1, one line per offence) when
#  - a file under platform/ includes game/;
#  - a module below the engine (core, io, time, input, physics, audio, render, ui, assets,
#    prefs, services) includes platform/engine/ or platform/app/;
#  - an SDL, GL, Bullet, SQLite or JNI header is included outside its backend folder.
# Usage: check_layers.sh [SOURCE_ROOT]   (default: the repository this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

# Backend folder(s) each family of headers may be included from (any depth: platform/x/sdl/).
allowed_dirs() {
    case "$1" in
        sdl) echo "sdl" ;;
        gl) echo "gl" ;;
        bullet) echo "bullet" ;;
        sqlite) echo "sqlite" ;;
        jni) echo "jni" ;;
    esac
}
# Tests that drive a backend's library directly, beside the backend folders, benchmarks
# that measure against the stock library itself (their floors), and the crash trials, which
# read the preference file the way the next launch would.
allowed_test_dirs() {
    case "$1" in
        sdl | gl) echo "tests/window/ bench/" ;;
        bullet) echo "bench/" ;;
        sqlite) echo "tests/platform/prefs/ tools/crashtrials/" ;;
    esac
}

# The header family of an include target, or nothing.
family() {
    case "$1" in
        SDL_opengl* | GL/* | GLES*/* | EGL/* | KHR/*) echo gl ;;
        SDL.h | SDL_* | SDL2/*) echo sdl ;;
        bt*.h | Bullet*/* | LinearMath/* | bullet/*) echo bullet ;;
        sqlite3.h | sqlite3ext.h) echo sqlite ;;
        jni.h | jni_md.h | android/*) echo jni ;;
    esac
}

in_dirs() {  # in_dirs FILE DIR... : FILE has a folder named one of DIR
    local file="$1" d
    shift
    for d in "$@"; do
        case "/$file" in */"$d"/*) return 0 ;; esac
    done
    return 1
}

failures=0
report() {
    echo "layers: $1"
    failures=$((failures + 1))
}

below_engine='^platform/(core|io|time|input|physics|audio|render|ui|assets|prefs|services)/'
while IFS= read -r file; do
    file="${file#./}"
    while IFS=: read -r line target; do
        [ -n "$target" ] || continue
        if [[ "$file" == platform/* && "$target" == game/* ]]; then
            report "$file:$line includes $target: platform/ never includes game/"
        fi
        if [[ "$file" =~ $below_engine && ( "$target" == platform/engine/* || "$target" == platform/app/* ) ]]; then
            report "$file:$line includes $target: modules below the engine are handed what they need"
        fi
        fam="$(family "$target")"
        [ -n "$fam" ] || continue
        # shellcheck disable=SC2046
        if in_dirs "$file" $(allowed_dirs "$fam"); then continue; fi
        tests_ok=0
        for t in $(allowed_test_dirs "$fam"); do
            [[ "$file" == "$t"* ]] && tests_ok=1
        done
        [ "$tests_ok" -eq 1 ] && continue
        report "$file:$line includes <$target> outside its backend folder ($(allowed_dirs "$fam" | sed 's/ /\/, /g')/)"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" |
        sed -E 's/^([0-9]+):[^<"]*[<"]([^>"]+)[>"].*/\1:\2/')
done < <(find platform game app tests bench tools -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) 2>/dev/null | sort)

if [ "$failures" -gt 0 ]; then
    echo "layers: $failures offence(s)"
    exit 1
fi
echo "layers: ok"
