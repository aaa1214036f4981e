#!/usr/bin/env bash
# The same replay gives the same state, bit for bit, in every frame, on every target: the
# headless game built with GCC and with Clang, Release and Debug, for aarch64 (Debian's cross
# compiler, run under qemu-user) and for WebAssembly (Debian's emscripten, run under node).
#
# The replays are made at test time by the GCC Release build, so a legitimate change of the
# game changes them all alike: the targets are compared with one another, never with stored
# hashes. Every target replays every replay with --frame-hashes; a difference prints the
# replay, the target, the first frame that differs and the first field of that frame's state
# that differs (from --frame-fields at that frame on both sides).
#
#   scripts/determinism.sh            # every target, the 10-minute set (CI)
#   SECONDS_PER_RUN=60 scripts/determinism.sh native   # only the x86-64 builds, shorter runs
#
# Targets: native (the four x86-64 builds), aarch64, wasm; default all. The aarch64 libraries
# (Bullet, SQLite and zlib, from Debian's source packages, built with the game's float flags) are
# cached in DUOHOP_CROSS_CACHE (default ~/.cache/duohop-cross); the WebAssembly ones are the
# browser build's (scripts/web.sh, DUOHOP_WEB_CACHE).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs="${JOBS:-4}"
run_seconds="${SECONDS_PER_RUN:-600}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(native aarch64 wasm)
det="$root/build/det"
cross_cache="${DUOHOP_CROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duohop-cross}"

log() { echo "determinism: $*" >&2; }
die() {
  echo "determinism: $*" >&2
  exit 1
}
want() {
  local t
  for t in "${targets[@]}"; do [ "$t" = "$1" ] && return 0; done
  return 1
}

# Only the headless game: no window, tests, benchmarks or score server.
headless_flags=(-DDUOHOP_WINDOWED=OFF -DDUOHOP_TESTS=OFF -DDUOHOP_BENCH=OFF -DDUOHOP_SERVER=OFF
  -DDUOHOP_WERROR=ON)

build_native() {  # NAME COMPILER BUILD_TYPE
  local dir="$det/$1"
  log "building $1"
  cmake -S "$root" -B "$dir" -DCMAKE_CXX_COMPILER="$2" -DCMAKE_BUILD_TYPE="$3" \
    "${headless_flags[@]}" >"$dir.configure.log" 2>&1 ||
    { tail -20 "$dir.configure.log" >&2; die "configuring $1 failed"; }
  cmake --build "$dir" --target duohop -j "$jobs" >"$dir.build.log" 2>&1 ||
    { tail -30 "$dir.build.log" >&2; die "building $1 failed (see $dir.build.log)"; }
}

# --- aarch64: the libraries from Debian's sources, with the game's float flags --------------
cross_flags="-O2 -ffp-contract=off"
cross_prefix="$cross_cache/prefix-aarch64"

cross_toolchain() {
  mkdir -p "$cross_cache"
  cat >"$cross_cache/aarch64.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu $cross_prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/aarch64-linux-gnu)
EOF
}

# Debian's source packages come through scripts/web.sh's private apt setup (its cache).
source_of() {  # PACKAGE -> prints the unpacked folder
  "$root/scripts/web.sh" source "$1"
}

build_cross_libraries() {
  local key="bullet+sqlite3+zlib $(aarch64-linux-gnu-g++ -dumpversion) $cross_flags r2"
  if [ "$(cat "$cross_prefix/.key" 2>/dev/null)" = "$key" ]; then return 0; fi
  cross_toolchain
  local bullet sqlite zlib work="$cross_cache/work"
  bullet=$(source_of bullet) || die "no Debian source of bullet"
  sqlite=$(source_of sqlite3) || die "no Debian source of sqlite3"
  zlib=$(source_of zlib) || die "no Debian source of zlib"
  rm -rf "$cross_prefix" "$work" && mkdir -p "$cross_prefix/lib/pkgconfig" "$cross_prefix/include" "$work"
  log "building Bullet for aarch64 from $(basename "$bullet")"
  cmake -S "$bullet" -B "$work/bullet" -DCMAKE_TOOLCHAIN_FILE="$cross_cache/aarch64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cross_prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$cross_flags" -DCMAKE_CXX_FLAGS="$cross_flags" \
    -DCMAKE_C_FLAGS_RELEASE="" -DCMAKE_CXX_FLAGS_RELEASE="" \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
    -DBUILD_CLSOCKET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON \
    -DUSE_DOUBLE_PRECISION=OFF >"$work/bullet.log" 2>&1 &&
    cmake --build "$work/bullet" -j "$jobs" >>"$work/bullet.log" 2>&1 &&
    cmake --install "$work/bullet" >>"$work/bullet.log" 2>&1 ||
    { tail -30 "$work/bullet.log" >&2; die "building Bullet for aarch64 failed"; }
  log "building SQLite for aarch64 from $(basename "$sqlite")"
  mkdir -p "$work/sqlite"
  (cd "$work/sqlite" && "$sqlite/configure" --disable-tcl --disable-readline >configure.log 2>&1 &&
    make -j "$jobs" sqlite3.c >make.log 2>&1) || die "generating sqlite3.c failed (see $work/sqlite)"
  aarch64-linux-gnu-gcc $cross_flags -DSQLITE_OMIT_LOAD_EXTENSION -c "$work/sqlite/sqlite3.c" \
    -o "$work/sqlite/sqlite3.o" || die "compiling sqlite3.c for aarch64 failed"
  aarch64-linux-gnu-ar rcs "$cross_prefix/lib/libsqlite3.a" "$work/sqlite/sqlite3.o"
  cp "$work/sqlite/sqlite3.h" "$cross_prefix/include/"
  cat >"$cross_prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$cross_prefix
Name: SQLite
Description: SQL database engine
Version: 3
Libs: -L\${prefix}/lib -lsqlite3 -lpthread -lm
Cflags: -I\${prefix}/include
EOF
  log "building zlib for aarch64 from $(basename "$zlib")"
  rm -rf "$work/zlib" && cp -a "$zlib" "$work/zlib"
  (cd "$work/zlib" && CC=aarch64-linux-gnu-gcc AR=aarch64-linux-gnu-ar RANLIB=aarch64-linux-gnu-ranlib \
    CFLAGS="$cross_flags" ./configure --static --prefix="$cross_prefix" >configure.log 2>&1 &&
    make -j "$jobs" libz.a >make.log 2>&1 && make install >>make.log 2>&1) ||
    die "building zlib for aarch64 failed (see $work/zlib)"
  # Header-only libraries of the build machine, one folder each (never its /usr/include).
  for h in glm stb nlohmann; do ln -sfn "/usr/include/$h" "$cross_prefix/include/$h"; done
  echo "$key" >"$cross_prefix/.key"
}

build_aarch64() {
  build_cross_libraries
  cross_toolchain
  local dir="$det/aarch64"
  log "building aarch64"
  PKG_CONFIG_LIBDIR="$cross_prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
    cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$cross_cache/aarch64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DDUOHOP_STB_INCLUDE="$cross_prefix/include/stb" \
    -DDUOHOP_HOST_ASSETS="$det/gcc-release/assets" "${headless_flags[@]}" \
    -DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc" >"$dir.configure.log" 2>&1 ||
    { tail -20 "$dir.configure.log" >&2; die "configuring aarch64 failed"; }
  cmake --build "$dir" --target duohop -j "$jobs" >"$dir.build.log" 2>&1 ||
    { tail -30 "$dir.build.log" >&2; die "building aarch64 failed (see $dir.build.log)"; }
}

build_wasm() {
  local web_cache="${DUOHOP_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duohop-web}"
  "$root/scripts/web.sh" deps || die "the browser build's libraries could not be built"
  local prefix="$web_cache/prefix" dir="$det/wasm"
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  log "building wasm"
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
    cmake -S "$root" -B "$dir" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DDUOHOP_STB_INCLUDE="$prefix/include/stb" -DDUOHOP_HOST_ASSETS="$det/gcc-release/assets" \
    "${headless_flags[@]}" >"$dir.configure.log" 2>&1 ||
    { tail -20 "$dir.configure.log" >&2; die "configuring wasm failed"; }
  NODE_OPTIONS="--no-experimental-fetch" cmake --build "$dir" --target duohop -j "$jobs" \
    >"$dir.build.log" 2>&1 || { tail -30 "$dir.build.log" >&2; die "building wasm failed (see $dir.build.log)"; }
}

# How each target runs the game.
runner() {
  case "$1" in
    aarch64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu $det/aarch64/duohop" ;;
    # Emscripten 3.1.6 loads the .wasm through fetch when node has one, which reads no files.
    wasm) echo "node --no-experimental-fetch $det/wasm/duohop.js" ;;
    *) echo "$det/$1/duohop" ;;
  esac
}

mkdir -p "$det"
t0=$SECONDS
names=()
if want native; then
  build_native gcc-release g++ Release
  build_native gcc-debug g++ Debug
  build_native clang-release clang++ Release
  build_native clang-debug clang++ Debug
  names+=(gcc-release gcc-debug clang-release clang-debug)
else
  build_native gcc-release g++ Release
  names+=(gcc-release)
fi
if want aarch64; then build_aarch64 && names+=(aarch64); fi
if want wasm; then build_wasm && names+=(wasm); fi
log "built ${names[*]} in $((SECONDS - t0)) s"

# --- the replay set, made by the reference build -------------------------------------------
set_dir="$det/set"
rm -rf "$set_dir" && mkdir -p "$set_dir"
ref="$det/gcc-release/duohop"
assets="$det/gcc-release/assets"
for level in perfect novice human skilled; do
  "$ref" --headless --assets "$assets" --autoplay="$level" --seed 7 --seconds "$run_seconds" \
    --record "$set_dir/$level.dhr" || die "recording $level failed"
done
# Edge cases: taps in the first and the last frame, two fingers at once, pauses and resumes,
# a finger held across frames, keys, a frame time of 1/50.
cat >"$set_dir/edges.txt" <<'EOF'
0 tap left
0 tap right
0.5 press PlayButton
1.0 press How2PlayPlayButton
1.6 touch-down 1 0.25 0.3
1.6 touch-down 2 0.75 0.3
1.62 touch-up 1
1.62 touch-up 2
2.0 press PauseButton
2.5 press ResumeButton
2.5 tap left
3.0 key pause
3.4 key pause
3.5 touch-down 3 0.7 0.4
3.9 touch-move 3 0.3 0.4
4.4 touch-up 3
5.0 press PauseButton
5.5 press PauseHomeButton
6.0 press PlayButton
6.5 tap right
7.0 key back
9.98 tap left
9.98 tap right
EOF
"$ref" --headless --assets "$assets" --dt 1/50 --seconds 10 --script "$set_dir/edges.txt" \
  --record "$set_dir/edges.dhr" || die "recording the edge cases failed"
# The daily run under 2027-01-02's seed: its track drawn afresh at its start, and at a retry.
cat >"$set_dir/daily.txt" <<'EOF'
0.5 press DailyButton
1.0 press How2PlayPlayButton
9.0 press RetryButton
9.5 tap left
9.8 tap right
EOF
"$ref" --headless --assets "$assets" --seed 1482122145 --seconds 16 --script "$set_dir/daily.txt" \
  --record "$set_dir/daily.dhr" || die "recording the daily run failed"

# --- every target replays every replay ---------------------------------------------------
failures=0
for replay in "$set_dir"/*.dhr; do
  base=$(basename "$replay" .dhr)
  for name in "${names[@]}"; do
    # shellcheck disable=SC2046
    $(runner "$name") --headless --assets "$assets" --replay "$replay" \
      --frame-hashes "$set_dir/$base.$name.hashes" >"$set_dir/$base.$name.out" ||
      { cat "$set_dir/$base.$name.out" >&2; die "$name could not replay $base"; }
  done
  for name in "${names[@]:1}"; do
    a="$set_dir/$base.${names[0]}.hashes" b="$set_dir/$base.$name.hashes"
    if cmp -s "$a" "$b"; then continue; fi
    failures=$((failures + 1))
    # The first line that differs is frame (line − 1).
    frame=$({ diff <(cut -d' ' -f2 "$a") <(cut -d' ' -f2 "$b") || true; } |
      awk -F'[a-z,]' 'NR==1 {print $1 - 1}')
    for side in "${names[0]}" "$name"; do
      # shellcheck disable=SC2046
      $(runner "$side") --headless --assets "$assets" --replay "$replay" --frames $((frame + 1)) \
        --frame-fields "$set_dir/$base.$side.fields" >/dev/null
    done
    field=$({ diff "$set_dir/$base.${names[0]}.fields" "$set_dir/$base.$name.fields" || true; } |
      grep -m2 '^[<>]' | tr '\n' ' ')
    echo "determinism: $base: $name differs from ${names[0]} first in frame $frame: $field"
  done
  echo "determinism: $base ($(wc -l <"$set_dir/$base.${names[0]}.hashes") frames, $(stat -c %s "$replay") bytes): $(cat "$set_dir/$base.${names[0]}.out")"
done
if [ "$failures" -gt 0 ]; then
  die "$failures replay/target pairs differ"
fi
log "every frame of every replay is the same on ${names[*]} ($((SECONDS - t0)) s)"
