#!/usr/bin/env bash
# A PostgreSQL server of the tests' own: `start DIR` makes a cluster in DIR (initdb), starts it
# listening only on a Unix socket inside DIR and writes the store URL to DIR/url; `stop DIR`
# stops it and removes DIR. PostgreSQL refuses to run as root, so as root the cluster belongs
# to nobody and its programs run as nobody (setpriv); nothing outside DIR is written.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "pg_fixture: no PostgreSQL server here (scripts/setup.sh installs postgresql)" >&2
  exit 1
fi
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); fi

case "$cmd" in
start)
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir"
  # Trust is for this socket only: the cluster listens on no TCP port, in a folder only its
  # owner can enter.
  chmod 700 "$dir"
  "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U duohop --auth=trust -E UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=on -c max_connections=300" start \
    >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  "${as_owner[@]}" "$bin/createdb" -h "$dir" -U duohop duohop
  chmod 755 "$dir"  # the tests (root or not) reach the socket; the data folder stays 700
  echo "postgresql:///duohop?host=$dir&user=duohop" >"$dir/url"
  ;;
stop)
  if [ -d "$dir/data" ]; then "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true; fi
  rm -rf "$dir"
  ;;
*)
  echo "pg_fixture: start or stop, not $cmd" >&2
  exit 2
  ;;
esac
