#!/usr/bin/env bash
# Keeps the layers pointing one way, for what the build cannot see: sources compile from the
# source tree, so a relative include reaches any folder, and the build links backends where
# whole programs are assembled. Reads the module order from tools/layers/modules.txt and fails
# (status 1, one line per offence) when
#  - an include climbs folders ("../x.h"): includes are spelt from the root, platform/x/Y.h;
#  - a file of platform/ includes game/, or a module of platform/ includes a module on its own
#    level or above it (relative includes are resolved first);
#  - a backend folder's header (sdl/, gl/, bullet/, sqlite/, jni/) is included outside its
#    module, the assembler (app) and same-named backend folders below it, or from game/;
#  - an SDL, GL, Bullet, SQLite or JNI header is included outside its backend folder;
#  - a module below the engine names Engine::current() (it is handed what it needs), or game
#    code does outside the files of the static classes the table lists (behaviours get their
#    services from their scene).
# Scans platform/, game/, app/, tests/, bench/, fuzz/ and tools/.
# Usage: check_layers.sh [SOURCE_ROOT]   (default: the repository this script is in)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="${1:-$(cd "$here/../.." && pwd)}"
table="${LAYERS_TABLE:-$here/modules.txt}"
cd "$root"

# Packages installed into the tree (the browser test's node_modules) are not ours to judge.
{ find platform game app tests bench fuzz tools -name node_modules -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) -print \
    2>/dev/null || true; } |
    sed 's|^\./||' | sort | awk -v table="$table" '
function dirname(p) { return p ~ /\// ? substr(p, 1, match(p, /\/[^\/]*$/) - 1) : "" }
# Folds "." and ".." out of a path; a path that climbs above the root keeps its leading "..".
function normal(p,    parts, n, i, out, k) {
    n = split(p, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
        out[++k] = parts[i]
    }
    p = ""
    for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
    return p
}
function exists(p,    line, r) {
    r = (getline line < p)
    close(p)
    return r >= 0
}
# "platform/render/gl/GlRenderer.h" -> "render/gl"; "platform/core/Scene.h" -> "core";
# anything outside platform/ -> "".
function layer(p,    parts, n) {
    n = split(p, parts, "/")
    if (parts[1] != "platform" || n < 3) return ""
    return n > 3 ? parts[2] "/" parts[3] : parts[2]
}
function modof(l) { return substr(l, 1, index(l "/", "/") - 1) }
function partof(l) { return index(l, "/") ? substr(l, index(l, "/") + 1) : "" }
# Whether layer `from` may include a header of layer `to` (both inside platform/).
function allowed(from, to,    fm, fp, tm, tp) {
    fm = modof(from); fp = partof(from); tm = modof(to); tp = partof(to)
    if (from == to || ((from ">" to) in allow)) return 1
    if (fm == tm) return fp != "" || !(tp in backend)
    if (!(tm in level) || !(fm in level) || level[tm] + 0 >= level[fm] + 0) return 0
    if (!(tp in backend) || fm == assembler) return 1
    return fp == tp
}
# The backend family of a system header, or "".
function family(t) {
    if (t ~ /^(SDL_opengl|GL\/|GLES[^\/]*\/|EGL\/|KHR\/)/) return "gl"
    if (t ~ /^(SDL\.h|SDL_|SDL2\/)/) return "sdl"
    if (t ~ /^(bt[^\/]*\.h$|Bullet[^\/]*\/|LinearMath\/|bullet\/)/) return "bullet"
    if (t ~ /^sqlite3(ext)?\.h$/) return "sqlite"
    if (t ~ /^(jni\.h|jni_md\.h|android\/)/) return "jni"
    return ""
}
# Folders outside the backends that may include a family of system headers: tests that drive a
# backend library directly, benchmarks that measure the stock library (their floors), the crash
# trials, which read the preference file as the next launch would.
function outside_ok(f, fam) {
    if (fam == "sdl" || fam == "gl") return f ~ /^(tests\/window|bench)\//
    if (fam == "bullet") return f ~ /^bench\//
    if (fam == "sqlite") return f ~ /^(tests\/platform\/prefs|tools\/crashtrials)\//
    return 0
}
function in_backend(f, fam,    parts, n, i) {
    n = split(f, parts, "/")
    for (i = 1; i < n; i++) if (parts[i] == fam) return 1
    return 0
}
function report(msg) { print "layers: " msg; failures++ }
BEGIN {
    while ((getline line < table) > 0) {
        sub(/#.*/, "", line)
        n = split(line, w, " ")
        if (n < 2) continue
        if (w[1] == "module") { level[w[3]] = w[2]; if (w[2] + 0 > top) top = w[2] + 0 }
        else if (w[1] == "backend") backend[w[2]] = 1
        else if (w[1] == "assembler") assembler = w[2]
        else if (w[1] == "allow") allow[w[2] ">" w[3]] = 1
        else if (w[1] == "static") static_class[w[2]] = 1
    }
    close(table)
    if (!("engine" in level)) { print "layers: no module order in " table; exit 2 }
}
{
    file = $0
    from = layer(file)
    below_engine = from != "" && level[modof(from)] + 0 < level["engine"] + 0
    lineno = 0
    while ((getline text < file) > 0) {
        lineno++
        if (below_engine && text ~ /Engine::current[ \t]*\(/ && text !~ /^[ \t]*\/\//)
            report(file ":" lineno " names Engine::current(): modules below the engine are handed what they need")
        if (file ~ /^game\// && !(file in static_class) && text ~ /Engine::current[ \t]*\(/ && text !~ /^[ \t]*\/\//)
            report(file ":" lineno " names Engine::current(): a behaviour gets its services from its scene (only the static classes of tools/layers/modules.txt may)")
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/) continue
        quoted = text ~ /^[ \t]*#[ \t]*include[ \t]*"/
        target = text
        sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", target)
        sub(/[>"].*$/, "", target)
        where = file ":" lineno
        if (quoted && target ~ /(^|\/)\.\.(\/|$)/)
            report(where " includes \"" target "\": a relative include that climbs folders; spell it from the root")
        # What the compiler opens: beside the file first for a quoted include, else from the root.
        resolved = target
        if (quoted && dirname(file) != "" && exists(dirname(file) "/" target))
            resolved = normal(dirname(file) "/" target)
        to = layer(resolved)
        if (from != "" && resolved ~ /^game\//)
            report(where " includes " resolved ": platform/ never includes game/")
        else if (from != "" && to != "" && !allowed(from, to))
            report(where " includes " resolved ": " from " may not use " to " (tools/layers/modules.txt)")
        else if (from == "" && file ~ /^game\// && to != "" && (partof(to) in backend))
            report(where " includes " resolved ": the game never includes a backend header")
        fam = family(target)
        if (!quoted || resolved == target) {
            if (fam != "" && !in_backend(file, fam) && !outside_ok(file, fam))
                report(where " includes <" target "> outside its backend folder (" fam "/)")
        }
    }
    close(file)
}
END {
    if (failures > 0) { print "layers: " failures " offence(s)"; exit 1 }
    print "layers: ok"
}'
