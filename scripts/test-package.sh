#!/usr/bin/env bash
# Builds the Debian package in a build folder (default: build), checks what it
# holds and depends on, unpacks it into a scratch root (nothing on the machine
# changes), starts the unpacked server headless with no display and logs a bot
# in that starts a game from the packaged word lists. Needs TCP port 2020 free
# (run it inside `unshare -n` on a shared machine).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

rm -f "$build"/doodlevox_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/doodlevox_*.deb)
echo "package: $deb"

root=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$root"

fail() { echo "package test: $*" >&2; exit 1; }
for f in usr/bin/Doodlevox_Server usr/bin/Doodlevox_Client \
  usr/share/doodlevox/Data/Wordlists/Animals.txt usr/share/doodlevox/Data/Sound/join.wav \
  usr/share/doodlevox/Data/Misc/About.dat \
  usr/share/applications/doodlevox-client.desktop usr/share/applications/doodlevox-server.desktop \
  usr/share/icons/hicolor/scalable/apps/doodlevox-client.svg \
  usr/share/icons/hicolor/scalable/apps/doodlevox-server.svg \
  usr/lib/systemd/system/doodlevox-server.service etc/doodlevox/Server.ini; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for p in libqt6core6 libqt6network6 libqt6widgets6 libqt6gui6 libqt6multimedia6; do
  [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p"
done
dpkg-deb -I "$deb" conffiles | grep -qx /etc/doodlevox/Server.ini || fail "Server.ini is not a conffile"

# The unpacked server as the service runs it: headless, no display.
log="$root/server.log"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$root/usr/bin/Doodlevox_Server" --headless >"$log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  grep -q 'Master socket ready' "$log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$log"; fail "the server ended at start-up"; }
  sleep 0.2
done
grep -q 'Master socket ready' "$log" || { cat "$log"; fail "the server did not listen"; }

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
