#!/usr/bin/env bash
# Builds the Debian package from a configured build tree and checks what it installs.
#
#   tests/package/check_package.sh BUILD_DIR
#
# BUILD_DIR is any build of the program (scripts/test.sh passes its test build); cpack makes
# the .deb from it in BUILD_DIR/package. The checks, on the package's own files:
#   - the icon: an SVG and a PNG of each theme size, drawn at the size its folder names;
#   - the menu entry: desktop-file-validate, a file argument (%f) for text files, and the
#     window class it names is its own file name;
#   - the AppStream metadata: appstreamcli validate --no-net, and it launches that entry;
#   - the manual page: `man 1 Determinanti` finds it and man renders it without a warning;
#   - /usr/share/doc/determinanti: a machine-readable copyright file and changelog.Debian.gz
#     whose latest entry is the package's version;
#   - lintian: no error (E:); its warnings are printed.
# The last line is "package: PASS" or "package: FAIL (...)"; the exit status follows.
set -euo pipefail

build=${1:?usage: check_package.sh BUILD_DIR}
build=$(cd "$build" && pwd)
out=$build/package
failures=()
fail() { failures+=("$*"); echo "FAIL: $*"; }

rm -rf "$out"
mkdir -p "$out"
cmake --build "$build" --target Determinanti determinanti_docs >/dev/null
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out") >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  echo "package: FAIL (cpack)"
  exit 1
}
deb=$(ls "$out"/determinanti_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb")"
root=$out/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share

# The icon.
theme=$share/icons/hicolor
[[ -s $theme/scalable/apps/determinanti.svg ]] || fail "no scalable icon"
python3 - "$theme/scalable/apps/determinanti.svg" <<'EOF' || fail "the SVG icon is no SVG"
import sys, xml.etree.ElementTree as ET
assert ET.parse(sys.argv[1]).getroot().tag == "{http://www.w3.org/2000/svg}svg"
EOF
for size in 16 24 32 48 64 128 256; do
  png=$theme/${size}x${size}/apps/determinanti.png
  if [[ ! -s $png ]]; then
    fail "no ${size} px icon"
    continue
  fi
  # The width and the height from the PNG's header chunk.
  drawn=$(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
print("%dx%d" % struct.unpack(">II", data[16:24]))' "$png") || drawn="no PNG"
  [[ $drawn == "${size}x${size}" ]] || fail "the ${size} px icon is $drawn"
done

# The menu entry: its file name, the window class it names and the metadata's launchable.
entries=("$share"/applications/*.desktop)
[[ ${#entries[@]} -eq 1 && -f ${entries[0]} ]] || fail "not one desktop entry: ${entries[*]}"
entry=${entries[0]}
id=$(basename "$entry" .desktop)
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
key() { sed -n "s/^$1=//p" "$entry"; }
[[ $(key Exec) == "Determinanti %f" ]] || fail "Exec is '$(key Exec)', not 'Determinanti %f'"
[[ $(key MimeType) == "text/plain;" ]] || fail "MimeType is '$(key MimeType)'"
[[ $(key StartupWMClass) == "$id" ]] || fail "StartupWMClass '$(key StartupWMClass)' is not $id"
[[ $(key Icon) == determinanti ]] || fail "the entry names the icon '$(key Icon)'"

metainfo=$share/metainfo/$id.metainfo.xml
if [[ -f $metainfo ]]; then
  appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
else
  fail "no $metainfo"
fi

# The manual page, as man finds and renders it.
page=$(MANPATH=$share/man man -w 1 Determinanti 2>/dev/null) || page=""
if [[ $page == "$share/man/man1/Determinanti.1.gz" ]]; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render the page"
  [[ -z $warnings ]] || fail "man warns: $warnings"
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for wanted in "Determinanti [FILE]" "--help" "--version" "Deschide"; do
    grep -qF -- "$wanted" <<<"$text" || fail "the manual page does not say '$wanted'"
  done
else
  fail "man 1 Determinanti finds '$page'"
fi

# The copyright file and the changelog.
doc=$share/doc/determinanti
head -n 1 "$doc/copyright" 2>/dev/null |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
if [[ -f $doc/changelog.Debian.gz ]]; then
  latest=$(gunzip -c "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version) || latest=""
  [[ $latest == "$version" ]] || fail "the changelog's latest entry is '$latest', the package $version"
else
  fail "no changelog.Debian.gz"
fi

# lintian, as root or not: its errors fail the check, its warnings are shown.
# Its status: 0 none, 1 errors, 2 lintian itself failed.
status=0
lintian --allow-root --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 ||
  status=$?
cat "$out/lintian.txt"
if ((status == 2)); then
  fail "lintian did not run"
elif ((status != 0)) || grep -q '^E: ' "$out/lintian.txt"; then
  fail "lintian reports errors"
fi

if ((${#failures[@]})); then
  echo "package: FAIL (${failures[*]})"
  exit 1
fi
echo "package: PASS"
