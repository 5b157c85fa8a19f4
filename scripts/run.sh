#!/usr/bin/env bash
# Starts the evaluation-factor program in the host shell, headless, against a
# site under the build folder that tamlo init prepares: a settings store, a
# client root whose profile points the package folder at the modules just
# built, and a server root with the seeded database.
#
#   scripts/run.sh [BUILD_DIR] [SCRIPT]
#
# The program starts as the seeded user KV of the company CSOqrl54 on all
# evaluation factors. Without SCRIPT it opens in a window on a desktop, else
# prints a JSON snapshot of its window
# once the factors are shown; with one, the script drives it (tamlo --help
# and README.md describe the steps).
set -euo pipefail
build_dir=$(realpath "${1:-build}")
script=${2:-}
tamlo="$build_dir/bin/tamlo"
if [ ! -x "$tamlo" ]; then
  echo "run.sh: $tamlo is not built; run make build first." >&2
  exit 1
fi
if [ -n "$script" ] && [ ! -r "$script" ]; then
  echo "run.sh: cannot read the script $script" >&2
  exit 1
fi

site="$build_dir/site"
# tamlo init makes the site on the first run and keeps whatever is there
# (edited profiles included) on later runs.
PELLOR_REGISTRY="$site/registry.ini" "$tamlo" init --site "$site"

# On a desktop without a script of yours the program opens in a window and runs
# until you close it.
if [ -z "$script" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Running: tamlo --program PEVF07 --user KV --company CSOqrl54 --condition All (settings store $site/registry.ini)"
  exec env PELLOR_REGISTRY="$site/registry.ini" "$tamlo" --program PEVF07 \
    --user KV --company CSOqrl54 --condition All
fi

if [ -z "$script" ]; then
  script=$(mktemp)
  trap 'rm -f "$script"' EXIT
  printf 'snapshot\n' >"$script"
fi

echo "Running: tamlo --program PEVF07 --user KV --company CSOqrl54 --condition All (settings store $site/registry.ini)"
status=0
output=$(PELLOR_REGISTRY="$site/registry.ini" "$tamlo" --program PEVF07 \
  --user KV --company CSOqrl54 --condition All --script "$script" 2>&1) || status=$?
printf '%s\n' "$output"

# A module that registers no program form cannot show the program: that is a
# broken build, not a finished run, whatever else the host reported.
if grep -q 'frmRadicalClass' <<<"$output"; then
  echo "run.sh: the module libPEVF07C.so has no program form to show." >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
