#!/usr/bin/env bash
# Installs what is missing, builds the two programs, and starts the server
# and one client; prints the address a browser opens to join the same room.
# Closing the client stops the server too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target Doodlevox_Server Doodlevox_Client
build/bin/Doodlevox_Server &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
address=$(hostname -I 2>/dev/null | awk '{print $1}')
echo "Players with a browser open http://${address:-127.0.0.1}:2021/"
sleep 1
build/bin/Doodlevox_Client
