#!/usr/bin/env bash
# Plants calls against the module order into copies of the built libraries and checks that
# check_symbols.sh names each, and that calls down the order pass.
# Usage: check_symbols_selftest.sh CXX TABLE LIBRARIES SCRATCH_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cxx="${1:?compiler}"
table="${2:?module table}"
libraries="${3:?library list}"
scratch="${4:?scratch folder}/layers-symbols-selftest"
nm_tool="${NM:-nm}"
ar_tool="${AR:-ar}"
failed=0
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

library_of() { awk -v l="$1" '$1 == l { print $2 }' "$libraries"; }

# plant NAME LAYER EXPECT SOURCE: adds SOURCE, compiled, to a copy of LAYER's library; EXPECT
# is "ok" or a fragment of the report.
plant() {
    local name="$1" layer="$2" expect="$3" source="$4" lib out status
    lib="$(library_of "$layer")"
    [ -n "$lib" ] || { echo "FAIL $name: no library for $layer"; failed=1; return; }
    printf '%s\n' "$source" >"$scratch/planted.cpp"
    "$cxx" -std=c++20 -c "$scratch/planted.cpp" -o "$scratch/planted.o"
    cp "$lib" "$scratch/planted.a"
    "$ar_tool" rs "$scratch/planted.a" "$scratch/planted.o" 2>/dev/null
    awk -v l="$layer" -v p="$scratch/planted.a" '$1 == l { $2 = p } { print }' "$libraries" \
        >"$scratch/libraries.txt"
    set +e
    out="$("$here/check_symbols.sh" "$table" "$scratch/libraries.txt" 2>&1)"
    status=$?
    set -e
    if [ "$expect" = ok ]; then
        [ "$status" -eq 0 ] || { echo "FAIL $name: refused: $out"; failed=1; }
    elif [ "$status" -eq 0 ] || [[ "$out" != *"$expect"* ]]; then
        echo "FAIL $name: status $status: $out"
        failed=1
    fi
}

# call NAME FROM TO EXPECT: FROM's library calls a function that TO's library defines (the
# first of namespace engine), reached by its symbol as a redeclaration would. EXPECT: "ok" or
# "refused".
call() {
    local name="$1" from="$2" to="$3" expect="$4" lib symbol
    lib="$(library_of "$to")"
    symbol="$("$nm_tool" -P -g --defined-only "$lib" | awk '!found && $2 == "T" && $1 ~ /^_ZN6engine/ { print $1; found = 1 }')"
    [ -n "$symbol" ] || { echo "FAIL $name: $to defines no function"; failed=1; return; }
    [ "$expect" = ok ] || expect="$from uses $(echo "$symbol" | c++filt) of $to,"
    plant "$name" "$from" "$expect" \
        "void plantedTarget() __asm__(\"$symbol\");
void plantedCall() { plantedTarget(); }"
}

plant "core redeclares Engine::current()" core "core uses engine::Engine::current() of engine" \
    'namespace engine { class Engine { public: static Engine& current(); }; }
void plantedCall() { (void)&engine::Engine::current(); }'
call "core calls the UI" core ui refused
call "time calls render" time render refused
call "input calls physics beside it" input physics refused
call "assets call audio" assets audio refused
call "the game calls the SQLite preference store" game prefs/sqlite refused
call "the engine calls the app" engine app refused
call "the engine calls core" engine core ok
call "a backend calls its module" prefs/sqlite prefs ok
call "the game calls the engine" game engine ok
[ "$failed" -eq 0 ] && echo "layers symbol self-test: ok"
exit "$failed"
