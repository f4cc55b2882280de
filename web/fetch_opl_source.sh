#!/usr/bin/env bash
# Fetches the FM chip emulator's source for the web build: Debian's source package of the
# library the desktop build links (adplug), unpacked into DEST. Only its Nuked OPL3 files are
# compiled. When apt has no source entry for Debian's archive, one is added for the same
# archive and suites, in a file of our own: /etc/apt/sources.list.d/skarnvale-deb-src.sources.
#   web/fetch_opl_source.sh DEST
set -euo pipefail
dest=$1
if [ -f "$dest/src/nukedopl.c" ]; then exit 0; fi

if ! apt-cache showsrc adplug > /dev/null 2>&1 || [ -z "$(apt-cache showsrc adplug 2>/dev/null)" ]; then
  own=/etc/apt/sources.list.d/skarnvale-deb-src.sources
  echo "web: apt has no source entry for adplug; adding $own for Debian's own archive"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # The same archives and suites as the binary entries, as source entries.
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ "$f" = "$own" ] && continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /URIs: [^\n]*debian/ && /Types: deb/ { sub(/Types: deb[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(\[[^]]*\] \)\?\(http[^ ]*debian[^ ]*\) \([^ ]*\) \(.*\)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' \
        /etc/apt/sources.list
    fi
  } | $sudo tee "$own" > /dev/null
  $sudo apt-get update -o Dir::Etc::sourcelist="$own" -o Dir::Etc::sourceparts=- \
    -o APT::Get::List-Cleanup=0 > /dev/null
fi

mkdir -p "$(dirname "$dest")"
work=$(mktemp -d "$(dirname "$dest")/adplug-source.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source --download-only adplug > /dev/null && dpkg-source -x --no-check adplug_*.dsc unpacked > /dev/null)
rm -rf "$dest"
mv "$work/unpacked" "$dest"
echo "web: adplug's source from Debian in $dest"
