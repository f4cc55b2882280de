#!/bin/bash
# deps.sh BUILD_WEB_DIR: installs the browser tests' npm packages (playwright-core, exactly as
# package-lock.json pins it) into BUILD_WEB_DIR/web-test-deps, once; a changed lock file
# installs them again. Prints the folder. No browser is downloaded: the tests drive Debian's
# chromium.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
deps=$(cd "$1" && pwd)/web-test-deps
if ! cmp -s "$here/package-lock.json" "$deps/package-lock.json" ||
  [ ! -f "$deps/node_modules/playwright-core/package.json" ]; then
  rm -rf "$deps"
  mkdir -p "$deps"
  cp "$here/package.json" "$here/package-lock.json" "$deps/"
  (cd "$deps" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefer-offline --ignore-scripts \
    --no-audit --no-fund --loglevel=error >&2)
fi
echo "$deps"
