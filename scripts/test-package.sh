#!/usr/bin/env bash
# Builds the Debian packages in a build folder (default: build) and checks
# them without installing anything: what each holds and depends on, the
# settings file's mode, the maintainer scripts, lintian, the systemd units'
# sandbox (systemd-analyze security, offline: no running systemd needed).
# Then unpacks both into a scratch root, starts the unpacked windowless
# server with no display and logs a bot in that starts a game from the
# packaged word lists. Needs TCP port 2020 free (run it inside `unshare -n`
# on a shared machine).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# The most the units may expose (systemd-analyze's 0 to 10 scale; 2.0 is "OK").
max_exposure=2.0

rm -f "$build"/doodlevox*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
server_deb=$(ls "$build"/doodlevox-server_*.deb)
client_deb=$(ls "$build"/doodlevox-client_*.deb)

root=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

for deb in "$server_deb" "$client_deb"; do
  echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB)"
  echo "  depends: $(dpkg-deb -f "$deb" Depends)"
  [ -z "$(dpkg-deb -f "$deb" Recommends)" ] || echo "  recommends: $(dpkg-deb -f "$deb" Recommends)"
  dpkg-deb -x "$deb" "$root"
  mkdir -p "$root/control/$(dpkg-deb -f "$deb" Package)"
  dpkg-deb -e "$deb" "$root/control/$(dpkg-deb -f "$deb" Package)"
done

# Each file in the package it belongs to, and only there.
has() { dpkg-deb -c "$1" | awk '{print $6}' | grep -qx "./$2"; }
for f in usr/bin/doodlevox-server usr/share/doodlevox/Data/Wordlists/Animals.txt \
  lib/systemd/system/doodlevox-server.service lib/systemd/system/doodlevox-server@.service \
  etc/doodlevox/Server.ini usr/share/doc/doodlevox-server/copyright; do
  has "$server_deb" "$f" || fail "doodlevox-server lacks /$f"
  ! has "$client_deb" "$f" || fail "doodlevox-client holds /$f"
done
for f in usr/games/Doodlevox_Client usr/games/Doodlevox_Server \
  usr/share/doodlevox/Data/Sound/join.wav usr/share/doodlevox/Data/Misc/About.dat \
  usr/share/applications/doodlevox-client.desktop usr/share/applications/doodlevox-server.desktop \
  usr/share/icons/hicolor/scalable/apps/doodlevox-client.svg \
  usr/share/icons/hicolor/scalable/apps/doodlevox-server.svg usr/share/doc/doodlevox-client/copyright; do
  has "$client_deb" "$f" || fail "doodlevox-client lacks /$f"
  ! has "$server_deb" "$f" || fail "doodlevox-server holds /$f"
done

# A host gets Qt Core, Network and WebSockets (the web port), no graphics,
# sound or metafile libraries.
server_depends=$(dpkg-deb -f "$server_deb" Depends)
for p in libqt6core6 libqt6network6 libqt6websockets6; do
  [[ "$server_depends" == *"$p"* ]] || fail "doodlevox-server's Depends lacks $p"
done
for p in libqt6gui6 libqt6widgets6 libqt6multimedia6 libqt6svg6 libwmf libemf2svg; do
  [[ "$server_depends" != *"$p"* ]] || fail "doodlevox-server depends on $p"
done
needed=$(readelf -d "$root/usr/bin/doodlevox-server" | grep NEEDED)
if grep -E 'Qt6(Gui|Widgets|Multimedia|Svg)|wmf|emf2svg' <<<"$needed"; then
  fail "doodlevox-server links a library a host does not need"
fi
client_depends=$(dpkg-deb -f "$client_deb" Depends)
for p in libqt6core6 libqt6network6 libqt6widgets6 libqt6gui6 libqt6multimedia6; do
  [[ "$client_depends" == *"$p"* ]] || fail "doodlevox-client's Depends lacks $p"
done

# The room password is no one's business but root's (and the service's copy).
mode=$(dpkg-deb -c "$server_deb" | awk '$6 == "./etc/doodlevox/Server.ini" {print $1, $2}')
[ "$mode" = "-rw-r----- root/root" ] || fail "Server.ini is packaged as $mode"
grep -qx /etc/doodlevox/Server.ini "$root/control/doodlevox-server/conffiles" || fail "Server.ini is not a conffile"
for script in postinst prerm postrm; do
  sh -n "$root/control/doodlevox-server/$script" || fail "$script does not parse"
done

# lintian: no errors; each warning it gives is one the README explains.
lintian_log="$build/lintian.log"
lintian --allow-root --tag-display-limit 0 "$server_deb" "$client_deb" >"$lintian_log" 2>&1 || true
if grep -q '^E: ' "$lintian_log"; then
  cat "$lintian_log"
  fail "lintian reports errors"
fi
for tag in $(awk '/^W: / {print $3}' "$lintian_log" | sort -u); do
  grep -q -- "\`$tag\`" README.md || { cat "$lintian_log"; fail "lintian warning $tag is not explained in README.md"; }
done
echo "lintian: $(grep -c '^W: ' "$lintian_log" || true) warnings, no errors"

# The units' sandbox, scored as `systemd-analyze security` scores a running one.
for unit in doodlevox-server.service doodlevox-server@.service; do
  file="$root/lib/systemd/system/$unit"
  score=$(systemd-analyze security --offline=true "$file" 2>&1 | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
  [ -n "$score" ] || fail "systemd-analyze gave no score for $unit"
  echo "$unit: exposure $score"
  awk -v s="$score" -v m="$max_exposure" 'BEGIN { exit !(s <= m) }' || fail "$unit exposes $score (at most $max_exposure)"
done

# The unpacked server as the service runs it: headless, no display; with the
# settings file it ships, never this machine's /etc.
log="$root/server.log"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$root/usr/bin/doodlevox-server" --settings "$root/etc/doodlevox/Server.ini" >"$log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  grep -q 'Master socket ready' "$log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$log"; fail "the server ended at start-up"; }
  sleep 0.2
done
grep -q 'Master socket ready' "$log" || { cat "$log"; fail "the server did not listen"; }
head -n 1 "$log" | grep -qF "[General] Settings read from $root/etc/doodlevox/Server.ini" ||
  { cat "$log"; fail "the first log line does not name the settings file read"; }

bot_log="$root/bot.log"
"$build/bin/doodlevox_bot" --nick Packager --start-game Animals --rounds 1 --seconds 3 >"$bot_log" 2>&1
grep -q '^\[Packager\] logged in as 100000$' "$bot_log" || { cat "$bot_log" "$log"; fail "the bot did not log in"; }
grep -q '^\[Packager\] NEWWORD ' "$bot_log" || { cat "$bot_log" "$log"; fail "no word from the packaged lists"; }

kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=
[ "$status" -eq 0 ] || { cat "$log"; fail "the server ended with status $status on SIGTERM"; }
echo "package test: passed ($(grep -c . "$log") log lines from the unpacked server)"
