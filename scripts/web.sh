#!/usr/bin/env bash
# The browser build: emscripten from Debian, the libraries built from Debian's own source
# packages (cached outside the clone, keyed by their versions), then the game into build/web/.
#
#   scripts/web.sh            set up, build the libraries when missing, build build/web/
#   scripts/web.sh serve      serve build/web/ on http://127.0.0.1:8080/ (PORT=... to change)
#   scripts/web.sh test       build, then play it in headless Chromium (tests/web/)
#   scripts/web.sh deps       only the libraries
#   scripts/web.sh source PKG fetch Debian's source package PKG (newest a mirror serves) into
#                             the cache and print its folder (scripts/determinism.sh)
#
# DUOHOP_WEB_CACHE (default ~/.cache/duohop-web) holds the sources and the built libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmd="${1:-build}"

cache="${DUOHOP_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/duohop-web}"
jobs="${JOBS:-$(nproc)}"
out="$root/build/web"
obj="$root/build/web-obj"

log() { echo "web: $*" >&2; }
die() {
  echo "web: $*" >&2
  exit 1
}

# The native build's packages (the asset generator, header-only libraries, the font), then the
# browser build's own.
setup_packages() {
  if [ "$cmd" = test ]; then
    "$root/scripts/setup.sh" --web-test
  else
    "$root/scripts/setup.sh" --web
  fi
}

# Emscripten's tools run under node: Debian's emscripten finds its node modules (acorn) in
# /usr/share/nodejs, which a node from elsewhere does not search. Its generated programs also
# pick `fetch` when node has one, which cannot read local files: configure checks that run a
# test program through node need it off.
emscripten_env() {
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  export EM_NODE_JS="${EM_NODE_JS:-$(command -v node)}"
  emver=$(emcc -dumpversion)
  toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
  [ -f "$toolchain" ] || die "no emscripten CMake toolchain at $toolchain"
}

# --- Debian source packages through a private apt configuration -------------------------
# Source entries for the machine's own Debian mirrors, read from the system's sources; the
# lists and downloads live in the cache, so the system's apt setup is left as it is.
aptdir="$cache/apt"

write_source_entries() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "cannot tell the Debian release from /etc/os-release"
  python3 - "$codename" /etc/apt/sources.list /etc/apt/sources.list.d/* <<'EOF'
import re, sys
codename, files = sys.argv[1], sys.argv[2:]
ours = {codename} | {codename + s for s in ("-updates", "-security", "-backports")}
out = []
def emit(uris, suites, comps, signed):
    opts = f" [signed-by={signed}]" if signed else ""
    for uri in uris:
        for suite in suites:
            if suite in ours:
                out.append(f"deb-src{opts} {uri} {suite} {' '.join(comps)}")
for path in files:
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        continue
    if path.endswith(".list"):
        for line in text.splitlines():
            line = line.split("#", 1)[0].strip()
            m = re.match(r"deb\s+(\[([^]]*)\]\s+)?(\S+)\s+(\S+)\s+(.*)", line)
            if not m:
                continue
            signed = re.search(r"signed-by=(\S+)", m.group(2) or "")
            emit([m.group(3)], [m.group(4)], m.group(5).split(), signed.group(1) if signed else "")
    elif path.endswith(".sources"):
        for stanza in re.split(r"\n\s*\n", text):
            fields, key = {}, None
            for line in stanza.splitlines():
                if line.startswith("#"):
                    continue
                if line[:1].isspace() and key:
                    fields[key] += " " + line.strip()
                elif ":" in line:
                    key, value = line.split(":", 1)
                    key = key.strip().lower()
                    fields[key] = value.strip()
            if "deb" not in fields.get("types", "").split():
                continue
            if fields.get("enabled", "yes").lower() == "no":
                continue
            emit(fields.get("uris", "").split(), fields.get("suites", "").split(),
                 fields.get("components", "").split(), fields.get("signed-by", ""))
if not out:
    sys.exit("no Debian entries in the system's apt sources")
print("\n".join(dict.fromkeys(out)))
EOF
}

apt_private() {
  APT_CONFIG="$aptdir/apt.conf" "$@"
}

setup_private_apt() {
  mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/sources.list.d"
  write_source_entries >"$aptdir/sources.list.new"
  cat >"$aptdir/apt.conf" <<EOF
Dir::Etc::sourcelist "$aptdir/sources.list";
Dir::Etc::sourceparts "$aptdir/sources.list.d";
Dir::State::Lists "$aptdir/lists";
Dir::Cache "$aptdir/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "$(id -un)";
EOF
  # The system's apt.conf.d (proxies, mirrors' options) still applies: APT_CONFIG only adds.
  if ! cmp -s "$aptdir/sources.list.new" "$aptdir/sources.list" ||
    [ -z "$(ls "$aptdir/lists" | grep -i sources || true)" ] ||
    [ -n "$(find "$aptdir/lists" -maxdepth 0 -mtime +1)" ]; then
    mv "$aptdir/sources.list.new" "$aptdir/sources.list"
    log "fetching the source lists of $(wc -l <"$aptdir/sources.list") Debian entries"
    apt_private apt-get update -q -o APT::Get::List-Cleanup=1 >"$aptdir/update.log" 2>&1 ||
      die "apt-get update of the source lists failed (see $aptdir/update.log)"
    touch "$aptdir/lists"
  else
    rm -f "$aptdir/sources.list.new"
  fi
}

# Prints the versions of source package $1 in the lists, newest first.
source_versions() {
  # dpkg's order, not sort's: an insertion sort over the few versions there are.
  apt_private apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' |
    sort -u | {
    local sorted=() v i
    while read -r v; do
      i=${#sorted[@]}
      sorted+=("$v")
      while [ "$i" -gt 0 ] && dpkg --compare-versions "$v" gt "${sorted[$((i - 1))]}"; do
        sorted[$i]=${sorted[$((i - 1))]}
        i=$((i - 1))
      done
      sorted[$i]=$v
    done
    printf '%s\n' "${sorted[@]}"
  }
}

# Unpacks source package $1 at version $2 into $cache/src and prints its folder; fails (with
# the reason in the folder's fetch.log) when the mirror cannot give it.
fetch_source() {
  local pkg=$1 ver=$2 dir="$cache/src/${1}_${2}"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    log "apt-get source $pkg=$ver"
    (cd "$dir" && apt_private apt-get source -q --only-source "$pkg=$ver" >fetch.log 2>&1) ||
      return 1
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# --- the libraries ------------------------------------------------------------------------
prefix="$cache/prefix"
emflags="-O2 -fwasm-exceptions"

em_cmake() {
  local src=$1 build=$2
  shift 2
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$emflags" -DCMAKE_CXX_FLAGS="$emflags" "$@" >"$build.configure.log" 2>&1 ||
    die "configure of $src failed (see $build.configure.log)"
  cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 ||
    die "build of $src failed (see $build.build.log)"
  cmake --install "$build" >>"$build.build.log" 2>&1 || die "install of $src failed"
}

build_sdl2() {
  em_cmake "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
}

build_zlib() {
  # zlib's own configure (its CMake build insists on a shared library too); PNG screenshots.
  local src=$1 build=$2
  rm -rf "$build" && cp -a "$src" "$build"
  (cd "$build" && CC=emcc AR=emar RANLIB=emranlib CFLAGS="$emflags" \
    ./configure --static --prefix="$prefix" >configure.log 2>&1 &&
    make -j "$jobs" libz.a >make.log 2>&1 && make install >>make.log 2>&1) ||
    die "build of zlib failed (see $build)"
}

# Bullet shapes every run: built with the game's float flags (no contraction), as on aarch64.
build_bullet() {
  em_cmake "$1" "$2" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF \
    -DCMAKE_C_FLAGS="$emflags -ffp-contract=off" -DCMAKE_CXX_FLAGS="$emflags -ffp-contract=off"
}

build_sqlite3() {
  # Debian ships SQLite's full source tree: its own tools (built for this machine) generate the
  # one-file amalgamation, which emscripten then compiles.
  local src=$1 build=$2
  rm -rf "$build" && mkdir -p "$build"
  (cd "$build" && "$src/configure" --disable-tcl --disable-readline >configure.log 2>&1 &&
    make -j "$jobs" sqlite3.c >make.log 2>&1) || die "generating sqlite3.c failed (see $build)"
  # Single-threaded page; no extension loading in a browser.
  emcc $emflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c "$build/sqlite3.c" -o "$build/sqlite3.o" || die "compiling sqlite3.c failed"
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
    cp "$build/sqlite3.h" "$prefix/include/"
  local ver=$3
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: SQLite
Description: SQL database engine
Version: ${ver%%-*}
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
}

# Builds library $1 (source package $2) unless the cache already holds it at this key. $3 is
# the revision of its recipe above (raise it when the recipe changes); $4... are the keys of
# the libraries it is built against.
stamps="$prefix/.stamps"
library() {
  local name=$1 pkg=$2 rev=$3
  shift 3
  local versions ver key src=""
  versions=$(source_versions "$pkg")
  [ -n "$versions" ] || die "no source package $pkg in the Debian lists (see $aptdir/sources.list)"
  # The newest version a mirror serves: a security update's source can lag behind its binaries.
  for ver in $versions; do
    key="$name-$ver-em$emver-r$rev${*:+-on-$*}"
    key=${key//[^A-Za-z0-9.+_-]/_}
    eval "key_$name=\$key"
    if [ -f "$stamps/$name" ] && [ "$(cat "$stamps/$name")" = "$key" ]; then return 0; fi
    if src=$(fetch_source "$pkg" "$ver"); then break; fi
    log "no source of $pkg $ver on the mirrors (see $cache/src/${pkg}_$ver/fetch.log)"
    src=""
  done
  [ -n "$src" ] || die "no version of source package $pkg could be fetched"
  log "building $name $ver (source package $pkg) for the browser"
  local t0=$SECONDS
  "build_$name" "$src" "$cache/work/$name" "$ver"
  mkdir -p "$stamps" && echo "$key" >"$stamps/$name"
  log "built $name in $((SECONDS - t0)) s"
}

# Header-only libraries come from the host's packages, linked into the prefix one folder each,
# so the browser build never sees the host's /usr/include.
link_headers() {
  mkdir -p "$prefix/include"
  [ -d /usr/include/glm ] || die "no /usr/include/glm (package libglm-dev)"
  [ -d /usr/include/stb ] || die "no /usr/include/stb (package libstb-dev)"
  [ -d /usr/include/nlohmann ] || die "no /usr/include/nlohmann (package nlohmann-json3-dev)"
  ln -sfn /usr/include/glm "$prefix/include/glm"
  ln -sfn /usr/include/stb "$prefix/include/stb"
  ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
}

build_libraries() {
  mkdir -p "$cache/work"
  link_headers
  setup_private_apt
  library sdl2 libsdl2 1
  library sqlite3 sqlite3 1
  library bullet bullet 2
  library zlib zlib 1
}

# --- the game -----------------------------------------------------------------------------
host="$root/build/web-host"

# The asset generator is a tool of the build machine: a native build of it alone.
build_assets() {
  log "generating the assets (native build of tools/assetgen)"
  mkdir -p "$root/build"  # a fresh clone has none, and the logs sit beside the build folders
  cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DDUOHOP_TESTS=OFF -DDUOHOP_BENCH=OFF \
    -DDUOHOP_WINDOWED=OFF >"$host.configure.log" 2>&1 ||
    { tail -30 "$host.configure.log" >&2; die "configuring the asset build failed"; }
  cmake --build "$host" --target duohop_assets -j "$jobs" >"$host.build.log" 2>&1 ||
    { tail -30 "$host.build.log" >&2; die "generating the assets failed (see $host.build.log)"; }
}

# The page packs only the glyphs it can draw: the printable ASCII and Latin-1 the game's strings
# use (tests/web/glyphs.test.mjs checks every string), the letters of Latin, Greek and Cyrillic
# that players' names are written in, common punctuation and the replacement character.
# stb_truetype ignores hinting, so none is kept.
web_glyphs="U+0020-007E,U+00A0-024F,U+0370-03FF,U+0400-04FF,U+2010-2027,U+2030-205E,U+20AC,U+2122,U+FFFD"
web_font="$root/build/web-font/DejaVuSans-Bold.ttf"

subset_font() {
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  [ -f "$font" ] || die "no $font (package fonts-dejavu-core)"
  command -v pyftsubset >/dev/null || die "no pyftsubset (package fonttools)"
  mkdir -p "$(dirname "$web_font")"
  # Written only when it changes, so an unchanged subset relinks nothing.
  pyftsubset "$font" --unicodes="$web_glyphs" --no-hinting --output-file="$web_font.new" 2>"$web_font.log" ||
    die "making the font subset failed (see $web_font.log)"
  if cmp -s "$web_font.new" "$web_font"; then rm -f "$web_font.new"; else mv "$web_font.new" "$web_font"; fi
}

build_game() {
  subset_font
  log "building the game for the browser"
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
    cmake -S "$root" -B "$obj" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DDUOHOP_WERROR=ON -DDUOHOP_TESTS=OFF -DDUOHOP_BENCH=OFF -DDUOHOP_WINDOWED=ON \
    -DDUOHOP_STB_INCLUDE="$prefix/include/stb" -DDUOHOP_WEB_OUT="$out" -DDUOHOP_WEB_FONT_FILE="$web_font" \
    -DDUOHOP_HOST_ASSETS="$host/assets" >"$obj.configure.log" 2>&1 ||
    { tail -30 "$obj.configure.log" >&2; die "configuring the game failed (see $obj.configure.log)"; }
  cmake --build "$obj" -j "$jobs" || die "building the game failed"
  node "$root/platform/app/web/finish-page.mjs" "$out" || die "finishing the page failed"
}

# --- the browser test ---------------------------------------------------------------------
node_game="$root/build/web-node"

# The headless game for node, which replays the runs the test plays in the page.
build_node_game() {
  log "building the headless game for node (replays of the page's runs)"
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
    cmake -S "$root" -B "$node_game" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DDUOHOP_WERROR=ON -DDUOHOP_TESTS=OFF -DDUOHOP_BENCH=OFF -DDUOHOP_WINDOWED=OFF \
    -DDUOHOP_SERVER=OFF -DDUOHOP_STB_INCLUDE="$prefix/include/stb" \
    -DDUOHOP_HOST_ASSETS="$host/assets" >"$node_game.configure.log" 2>&1 ||
    { tail -30 "$node_game.configure.log" >&2; die "configuring the node game failed"; }
  cmake --build "$node_game" --target duohop -j "$jobs" >"$node_game.build.log" 2>&1 ||
    { tail -30 "$node_game.build.log" >&2; die "building the node game failed (see $node_game.build.log)"; }
}

run_tests() {
  command -v chromium >/dev/null || die "no chromium on PATH (Debian package chromium)"
  local tests="$root/tests/web" want
  want=$(sha256sum "$tests/package-lock.json" | cut -d' ' -f1)
  if [ "$(cat "$tests/node_modules/.duohop-lock" 2>/dev/null)" != "$want" ]; then
    log "installing the test's node packages (pinned in tests/web/package-lock.json)"
    # npm's download cache sits in the web cache, not in the user's ~/.npm.
    (cd "$tests" && npm_config_cache="$cache/npm" npm ci --no-fund --no-audit --loglevel=error) ||
      die "npm ci failed"
    echo "$want" >"$tests/node_modules/.duohop-lock"
  fi
  log "playing build/web/ in headless Chromium"
  # Chromium keeps crash reports and settings under HOME whatever its profile folder: the test
  # gets a HOME of its own, so it writes nothing outside the build.
  local home status=0
  home=$(mktemp -d "$root/build/web-test-home.XXXXXX")
  # The test needs node's fetch (puppeteer): only the build turned it off.
  # Every test file, one after another (each starts a browser of its own).
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    NODE_OPTIONS="$user_node_options" DUOHOP_WEB_DIR="$out" DUOHOP_NODE_GAME="$node_game/duohop.js" \
    DUOHOP_NODE_ASSETS="$host/assets" \
    node --test --test-concurrency=1 "$tests"/*.test.mjs || status=$?
  rm -rf "$home"
  return "$status"
}

print_source() {
  local pkg=$1 ver
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  setup_private_apt
  for ver in $(source_versions "$pkg"); do
    if fetch_source "$pkg" "$ver"; then return 0; fi
    log "no source of $pkg $ver on the mirrors (see $cache/src/${pkg}_$ver/fetch.log)"
  done
  die "no version of source package $pkg could be fetched"
}

main() {
  case "$cmd" in
    build | test) ;;
    source)
      [ -n "${2:-}" ] || die "source needs a package name"
      print_source "$2"
      return
      ;;
    serve)
      [ -f "$out/index.html" ] || die "nothing to serve: run scripts/web.sh first"
      exec node tests/web/serve.mjs "$out" "${PORT:-8080}"
      ;;
    deps) ;;
    *) die "unknown command '$cmd' (build, serve, test, deps, source)" ;;
  esac
  setup_packages
  emscripten_env
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  user_node_options="${NODE_OPTIONS:-}"
  export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch"
  build_libraries
  [ "$cmd" = deps ] && return 0
  build_assets
  build_game
  [ "$cmd" = test ] && build_node_game && run_tests
  return 0
}

main "$@"
