#!/usr/bin/env bash
# Installs what is missing, builds, and starts the server and one client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target Doodlevox_Server Doodlevox_Client
bin=build/bin
if [ -x "$bin/Doodlevox_Server" ]; then
  "$bin/Doodlevox_Server" &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  sleep 1
fi
if [ -x "$bin/Doodlevox_Client" ]; then
  "$bin/Doodlevox_Client"
else
  echo "The client is not built yet; the server runs until you press Ctrl+C."
  wait
fi
