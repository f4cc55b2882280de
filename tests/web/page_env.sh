# shellcheck shell=bash
# Sourced by the browser tests' and the web bench's runners with the build folder as $1: checks
# that the page is built and Debian's chromium is there, installs playwright-core (deps.sh), and
# exports what the node scripts read.
here_env=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: $(basename "$0") BUILD_WEB_DIR}" && pwd)
for file in skarnvale.html skarnvale.js skarnvale.wasm; do
  [ -f "$build/$file" ] || { echo "no $build/$file: build the page first (make web)" >&2; exit 1; }
done
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
[ -x "$CHROMIUM" ] || { echo "no chromium at $CHROMIUM (apt-get install chromium)" >&2; exit 1; }
SKARNVALE_WEB_DEPS=$("$here_env/deps.sh" "$build")
export SKARNVALE_WEB_DEPS
export SKARNVALE_BUILD_WEB=$build
