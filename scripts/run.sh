#!/usr/bin/env bash
# Installs what is missing, builds the two programs, and starts the server
# and one client. Closing the client stops the server too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target Doodlevox_Server Doodlevox_Client
build/bin/Doodlevox_Server &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 1
build/bin/Doodlevox_Client
