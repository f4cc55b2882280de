#!/bin/bash
# run.sh BUILD_WEB_DIR: the browser tests against the page built in BUILD_WEB_DIR
# (skarnvale.html, .js, .wasm), served on 127.0.0.1 and driven in Debian's chromium.
# Installs playwright-core into BUILD_WEB_DIR/web-test-deps first if it is not there.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/web/page_env.sh
. "$here/page_env.sh"
exec node --test "$here"/*.test.mjs
