#!/bin/bash
# run.sh BUILD_WEB_DIR: the browser tests against the page built in BUILD_WEB_DIR
# (skarnvale.html, .js, .wasm), served on 127.0.0.1 and driven in Debian's chromium.
# Installs playwright-core into BUILD_WEB_DIR/web-test-deps first if it is not there.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_WEB_DIR}" && pwd)
for file in skarnvale.html skarnvale.js skarnvale.wasm; do
  [ -f "$build/$file" ] || { echo "no $build/$file: build the page first (make web)" >&2; exit 1; }
done
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
[ -x "$CHROMIUM" ] || { echo "no chromium at $CHROMIUM (apt-get install chromium)" >&2; exit 1; }
SKARNVALE_WEB_DEPS=$("$here/deps.sh" "$build")
export SKARNVALE_WEB_DEPS
export SKARNVALE_BUILD_WEB=$build
exec node --test "$here"/*.test.mjs
