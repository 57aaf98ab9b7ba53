#!/usr/bin/env bash
# Builds the Debian package from a configured build tree and checks what it installs.
#
#   tests/package/check_package.sh BUILD_DIR
#
# BUILD_DIR is any build of the program (scripts/test.sh passes its test build); cpack makes
# the .deb from it in BUILD_DIR/package. The checks, on the package's own files:
#   - the same bytes twice: two cpack runs make the same .deb, every file and folder in it
#     dated from the last commit, or outside git from the changelog's latest entry;
#   - the icon: an SVG and a PNG of each theme size, drawn at the size its folder names;
#   - the menu entry: desktop-file-validate, a file argument (%f) for text files, a generic
#     name, the program's name untranslated, and the window class it names is its own file
#     name;
#   - the AppStream metadata: appstreamcli validate --pedantic --no-net, it launches that
#     entry, its release has notes, a developer in both forms, the name untranslated, and the
#     licences are MIT and FSFAP or CC0-1.0;
#   - the web address (DETERMINANTI_HOMEPAGE): with none, no <url>, no <screenshots>, no
#     Source: and no Homepage:; with one, those name it and the screenshots are the README's
#     pictures under it. The metadata is also written and validated with a sample address;
#   - no placeholder address (example.org) anywhere, the maintainer's included;
#   - the manual pages: `man 1 Determinanti` and `man -L ro 1 Determinanti` find them, man
#     renders them without a warning, and the Romanian one names every option of --help;
#   - /usr/share/doc/determinanti: a machine-readable copyright file, License: Expat with
#     LICENSE's text, and changelog.Debian.gz whose latest entry is the package's version;
#   - the control file: Recommends qt6-wayland;
#   - the program: built hardened (readelf: stack protector, checked routines, full RELRO
#     with BIND_NOW); without a display it says so in one line and ends with status 1, and
#     --help works there;
#   - lintian -I: no error (E:) and no hardening tag; the rest is printed.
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
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
# pack DIR [ENV...]: the .deb in DIR, cpack's output in DIR/cpack.log.
pack() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && env -u SOURCE_DATE_EPOCH "$@" cpack -G DEB --config "$build/CPackConfig.cmake" \
    -B "$dir") >"$dir/cpack.log" 2>&1 || {
    cat "$dir/cpack.log"
    echo "package: FAIL (cpack)"
    exit 1
  }
  ls "$dir"/determinanti_*.deb
}
deb=$(pack "$out")
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb")"
root=$out/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share

# The same bytes from the same sources, a second later too; the times in it.
sleep 1
again=$(pack "$out/again")
cmp -s "$deb" "$again" || fail "two cpack runs made different packages"
# The times of the members and of every entry of data.tar, as seconds since 1970.
times() {
  python3 - "$1" <<'PYTHON'
import io, sys, tarfile
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"!<arch>\n"
times, at = set(), 8
while at < len(data):
    name, mtime, size = data[at:at + 16].strip(), data[at + 16:at + 28], int(data[at + 48:at + 58])
    times.add(int(mtime))
    body = data[at + 60:at + 60 + size]
    if name.startswith(b"data.tar") or name.startswith(b"control.tar"):
        with tarfile.open(fileobj=io.BytesIO(body)) as tar:
            times.update(int(m.mtime) for m in tar.getmembers())
    at += 60 + size + size % 2
print(" ".join(str(t) for t in sorted(times)))
PYTHON
}
changelogTime=$(dpkg-parsechangelog -l "$build/docs/changelog.Debian" -S Timestamp)
if commitTime=$(git -C "$source" log -1 --format=%ct 2>/dev/null); then
  [[ $(times "$deb") == "$commitTime" ]] ||
    fail "the package's times are $(times "$deb"), not the last commit's $commitTime"
else
  echo "package: not in git; its times are the changelog's"
  commitTime=$changelogTime
fi
outside=$(pack "$out/outside-git" GIT_DIR=/nonexistent)
[[ $(times "$outside") == "$changelogTime" ]] ||
  fail "outside git the package's times are $(times "$outside"), not the changelog's $changelogTime"
echo "package: the same bytes twice; dated $commitTime (outside git: $changelogTime)"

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
[[ -n $(key GenericName) ]] || fail "the entry has no GenericName"
# The program's name is Romanian in every language, as the program is.
grep -q '^Name\[' "$entry" && fail "the entry translates the program's name"

# The metadata. appstreamcli before AppStream 1.0 (Debian 12's) does not know <developer>
# yet and says so; nothing else may be said.
validate() {
  local said
  said=$(appstreamcli validate --pedantic --no-net "$1" 2>&1) || {
    echo "$said"
    return 1
  }
  grep -E '^[EWIP]: ' <<<"$said" | grep -v ': unknown-tag developer$' && return 1
  return 0
}
metainfo=$share/metainfo/$id.metainfo.xml
copyright=$share/doc/determinanti/copyright
homepage=$(sed -n 's/^DETERMINANTI_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")
if [[ -f $metainfo ]]; then
  validate "$metainfo" || fail "the metainfo does not validate"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
  python3 - "$metainfo" <<'PYTHON' || fail "the metainfo's licences or release notes"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.findtext("project_license") == "MIT", root.findtext("project_license")
assert root.findtext("metadata_license") in ("FSFAP", "CC0-1.0"), root.findtext("metadata_license")
for release in root.iter("release"):
    assert release.find("description/p") is not None, "no notes for " + release.get("version")
assert root.find("developer/name") is not None and root.findtext("developer_name")
assert [n.text for n in root.findall("name")] == ["Calculul determinantilor"], "translated name"
PYTHON
else
  fail "no $metainfo"
fi

# The web address: what the package says of it, with the address set or not; the program's
# pictures are the docs/NAME.png of the README's "Screenshots" section.
pictures=$(sed -n '/^## Screenshots$/,/^## /p' "$source/README.md" | grep -o '](docs/[^)]*\.png)' |
  sed 's|](docs/\(.*\)\.png)|\1|')
# web METAINFO COPYRIGHT ADDRESS: whether they name the address, and only it.
web() {
  local metainfo=$1 copyright=$2 address=$3
  python3 - "$metainfo" "$address" $pictures <<'PYTHON' || return 1
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
address, pictures = sys.argv[2], sys.argv[3:]
urls = [u.text for u in root.iter("url")]
images = [i.text for i in root.iter("image")]
if not address:
    assert not urls and root.find("screenshots") is None, (urls, images)
else:
    base = address.rstrip("/")
    assert urls == [address], urls
    assert images == [base + "/docs/" + p + ".png" for p in pictures], images
PYTHON
  if [[ -z $address ]]; then
    ! grep -q '^Source:' "$copyright"
  else
    grep -qx "Source: $address" "$copyright"
  fi
}
if [[ -z $homepage ]]; then
  web "$metainfo" "$copyright" "" || fail "the package names a web address though none is set"
  [[ -z $(dpkg-deb -f "$deb" Homepage) ]] || fail "the control file names a Homepage"
  echo "package: validated without a web address (DETERMINANTI_HOMEPAGE is empty)"
else
  web "$metainfo" "$copyright" "$homepage" || fail "the package does not name $homepage as it should"
  [[ $(dpkg-deb -f "$deb" Homepage) == "$homepage" ]] || fail "the control file's Homepage"
  echo "package: validated with the web address $homepage"
fi
# The other form, written by the same script.
sample=https://determinanti.invalid/proiect/
texts=$out/texts-with-address
cmake -DRESOURCES="$source/resources" -DLICENSE_FILE="$source/LICENSE" -DOUT="$texts" \
  -DHOMEPAGE="$sample" -DMAINTAINER="Sample Maintainer <sample@determinanti.invalid>" \
  -P "$source/cmake/PackageTexts.cmake"
validate "$texts/$id.metainfo.xml" || fail "the metainfo with a web address does not validate"
web "$texts/$id.metainfo.xml" "$texts/copyright" "$sample" ||
  fail "the texts written with $sample do not name it as they should"
echo "package: and the metadata written with the sample address $sample"

# No address that can never answer: example.org stands only reversed, in the desktop id.
placeholders=$(grep -rl 'example\.org' "$root" ; dpkg-deb -f "$deb" | grep -l 'example\.org' || true)
[[ -z $placeholders ]] || fail "example.org in: $placeholders"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] || fail "the maintainer '$maintainer'"

# The manual pages, as man finds and renders them; the Romanian one names every option that
# --help lists.
help=$(env -u QT_QPA_PLATFORM "$root/usr/bin/Determinanti" --help) || fail "--help fails"
manual() {
  local language=$1 path=$2
  shift 2
  local page
  page=$(MANPATH=$share/man man -L "$language" -w 1 Determinanti 2>/dev/null) || page=""
  if [[ $page != "$share/man/$path" ]]; then
    fail "man -L $language 1 Determinanti finds '$page'"
    return
  fi
  local warnings text wanted
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render $path"
  [[ -z $warnings ]] || fail "man warns on $path: $warnings"
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for wanted in "$@"; do
    grep -qF -- "$wanted" <<<"$text" || fail "the manual page $path does not say '$wanted'"
  done
}
manual en man1/Determinanti.1.gz "Determinanti [FILE]" "--help" "--version" "Deschide" "file://"
mapfile -t options < <(grep -oE '(^| )--?[a-z]+' <<<"$help" | tr -d ' ' | sort -u)
((${#options[@]} >= 3)) || fail "--help lists the options ${options[*]}"
manual ro ro/man1/Determinanti.1.gz "Determinanti [FISIER]" "Deschide" "file://" "${options[@]}"

# The copyright file, its licence LICENSE's, and the changelog.
doc=$share/doc/determinanti
head -n 1 "$copyright" 2>/dev/null |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
python3 - "$copyright" "$source/LICENSE" <<'PYTHON' || fail "the copyright file's licence is not LICENSE's Expat"
import sys
paragraphs = open(sys.argv[1]).read().split("\n\n")
files = [p for p in paragraphs if p.startswith("Files:")]
assert files and all("\nLicense: Expat\n" in p + "\n" for p in files), files
text = [p for p in paragraphs if p.startswith("License: Expat\n")]
assert len(text) == 1, text
lines = [l[1:] for l in text[0].split("\n")[1:]]
body = "\n".join("" if l == "." else l for l in lines).rstrip("\n")
license = open(sys.argv[2]).read()
assert license.startswith("MIT License\n")
assert body == license[license.index("Permission is hereby granted"):].rstrip("\n"), body
PYTHON
if [[ -f $doc/changelog.Debian.gz ]]; then
  latest=$(gunzip -c "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version) || latest=""
  [[ $latest == "$version" ]] || fail "the changelog's latest entry is '$latest', the package $version"
else
  fail "no changelog.Debian.gz"
fi

# The control file.
[[ ", $(dpkg-deb -f "$deb" Recommends), " == *", qt6-wayland, "* ]] ||
  fail "the package does not recommend qt6-wayland: '$(dpkg-deb -f "$deb" Recommends)'"

# The program: hardened as Debian's own builds are, and without a display one line.
program=$root/usr/bin/Determinanti
readelf -d "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "the program is not bound at start (BIND_NOW)"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no RELRO segment"
symbols=$(readelf -W --dyn-syms "$program")
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "the program calls no checked (_chk) routine"
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1) || status=$?
((status == 1)) || fail "without a display the program ends with status $status, not 1"
[[ $said == "Determinanti: "*"ecran grafic"* && $said != *$'\n'* ]] ||
  fail "without a display the program says: $said"

# lintian, as root or not, with its informational tags: its errors and any hardening tag fail
# the check, the rest is shown. Its status: 0 none, 1 errors, 2 lintian itself failed.
status=0
lintian --allow-root -I --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 ||
  status=$?
cat "$out/lintian.txt"
if ((status == 2)); then
  fail "lintian did not run"
elif ((status != 0)) || grep -q '^E: ' "$out/lintian.txt"; then
  fail "lintian reports errors"
fi
if grep -q ' hardening-' "$out/lintian.txt"; then
  fail "lintian: $(grep -o 'hardening-[a-z-]*' "$out/lintian.txt" | sort -u | tr '\n' ' ')"
fi

if ((${#failures[@]})); then
  echo "package: FAIL (${failures[*]})"
  exit 1
fi
echo "package: PASS"
