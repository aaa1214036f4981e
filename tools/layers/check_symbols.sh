#!/usr/bin/env bash
# Catches the calls a compiler cannot see: a library that needs a symbol defined in a library
# it may not use by tools/layers/modules.txt (a core file that redeclares and calls
# engine::Engine::current(), say) fails here, one line per symbol, status 1.
# Usage: check_symbols.sh TABLE LIBRARIES
#   LIBRARIES: lines "LAYER PATH" (core, render/gl, game, ...), written by cmake/Layers.cmake.
# Only strong definitions count: inline functions and template code are emitted wherever they
# are used, and a header of a module above cannot be included in the first place.
set -euo pipefail
table="${1:?module table}"
libraries="${2:?library list}"
nm_tool="${NM:-nm}"

symbols="$(mktemp)"
trap 'rm -f "$symbols"' EXIT
while read -r layer path; do
    [ -n "$layer" ] || continue
    if [ ! -f "$path" ]; then
        echo "layers: $path ($layer) is missing: build it first" >&2
        exit 2
    fi
    # POSIX format: "name type [value size]"; archive members appear as "lib.a[x.o]:".
    "$nm_tool" -P -g "$path" | awk -v layer="$layer" '
        NF >= 2 && $1 !~ /:$/ {
            if ($2 == "U") print "U", layer, $1
            else if ($2 ~ /^[TDBRGSC]$/) print "D", layer, $1
        }'
done <"$libraries" >"$symbols"

awk '
    FNR == NR {  # the table
        sub(/#.*/, "")
        if ($1 == "module") level[$3] = $2
        else if ($1 == "backend") backend[$2] = 1
        else if ($1 == "assembler") assembler = $2
        else if ($1 == "allow") allow[$2 ">" $3] = 1
        else if ($1 == "above") above[$2] = 1
        next
    }
    $1 == "D" { if (!($3 in owner)) owner[$3] = $2; next }
    $1 == "U" { need[++n] = $2 " " $3 }
    function allowed(from, to,    f, t, fm, fp, tm, tp) {
        split(from, f, "/"); split(to, t, "/")
        fm = f[1]; fp = f[2]; tm = t[1]; tp = t[2]
        if ((from ">" to) in allow) return 1
        if (fm in above) return tp == ""
        if (fm == tm) return fp != "" && fp != tp
        if (!(tm in level) || !(fm in level) || level[tm] + 0 >= level[fm] + 0) return 0
        if (tp == "" || fm == assembler) return 1
        return fp == tp && (tp in backend)
    }
    END {
        bad = 0
        for (i = 1; i <= n; i++) {
            split(need[i], u, " ")
            if (!(u[2] in owner) || owner[u[2]] == u[1]) continue
            if (!allowed(u[1], owner[u[2]])) {
                key = u[1] " " u[2]
                if (key in seen) continue
                seen[key] = 1
                print u[1], owner[u[2]], u[2]
                bad++
            }
        }
        exit bad > 0
    }' "$table" "$symbols" >"$symbols.bad" || true

status=0
if [ -s "$symbols.bad" ]; then
    while read -r from to symbol; do
        echo "layers: $from uses $(echo "$symbol" | c++filt) of $to, which lies above it or beside it"
    done <"$symbols.bad"
    echo "layers: $(wc -l <"$symbols.bad") symbol(s) used against the module order"
    status=1
else
    echo "layers: symbols ok ($(grep -c . "$libraries") libraries)"
fi
rm -f "$symbols.bad"
exit "$status"
