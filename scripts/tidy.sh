#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) on the C++ sources a change touches, with the
# compile commands of a configured and built folder (default: build).
#   scripts/tidy.sh [build-folder]        what differs from main (committed or
#                                         not); on main itself, the last commit
#   scripts/tidy.sh [build-folder] --all  every source the build compiles
# A header counts through the source of the same name beside it; a file whose
# change is only its #include lines (or blank lines) is left to the compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
commands="$build/compile_commands.json"
[ -f "$commands" ] || { echo "tidy: no $commands; configure and build first" >&2; exit 1; }

if [ "${2:-}" = "--all" ]; then
  mapfile -t files < <(git ls-files '*.cpp')
else
  base=$(git merge-base HEAD main 2>/dev/null || true)
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse -q --verify HEAD~1 || true)
  fi
  if [ -z "$base" ]; then
    echo "clang-tidy: no earlier commit to compare with; run with --all to check everything"
    exit 0
  fi
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
  files=()
  for f in "${changed[@]}"; do
    lines=$(git diff -U0 "$base" -- "$f" | grep -Ev '^(\+\+\+|---) ' | grep -E '^[-+]' || true)
    grep -qvE '^[-+][[:space:]]*(#[[:space:]]*include.*)?$' <<<"$lines" || continue
    case "$f" in
      *.h) f="${f%.h}.cpp" ;;
    esac
    [ -f "$f" ] && files+=("$f")
  done
fi

# Only what this build compiles (the fuzz targets have a folder of their own).
selected=()
for f in "${files[@]}"; do
  grep -q "\"file\": \"$PWD/$f\"" "$commands" && selected+=("$f")
done
mapfile -t selected < <(printf '%s\n' "${selected[@]}" | sort -u | sed '/^$/d')
echo "clang-tidy: ${#selected[@]} source(s)"
[ ${#selected[@]} -eq 0 ] && exit 0
printf '%s\n' "${selected[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null
