#!/bin/bash
# web_bench.sh BUILD_WEB_DIR: the web page's figures (start to first frame, idle CPU against
# a blank page, download size), measured in Debian's chromium. SKARNVALE_BENCH_LOADS (5) and
# SKARNVALE_BENCH_SECONDS (20) set the number of loads and the length of each CPU figure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/web/page_env.sh
. "$here/../tests/web/page_env.sh"
exec node "$here/web_bench.mjs"
