#!/bin/bash
# web_bench.sh BUILD_WEB_DIR: the web page's figures (start to first frame, idle CPU against
# a blank page, download size), measured in Debian's chromium. SKARNVALE_BENCH_LOADS (5) and
# SKARNVALE_BENCH_SECONDS (20) set the number of loads and the length of each CPU figure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: web_bench.sh BUILD_WEB_DIR}" && pwd)
for file in skarnvale.html skarnvale.js skarnvale.wasm; do
  [ -f "$build/$file" ] || { echo "no $build/$file: build the page first (make web)" >&2; exit 1; }
done
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
SKARNVALE_WEB_DEPS=$("$here/../tests/web/deps.sh" "$build")
export SKARNVALE_WEB_DEPS
export SKARNVALE_BUILD_WEB=$build
exec node "$here/web_bench.mjs"
