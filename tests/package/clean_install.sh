#!/usr/bin/env bash
# Installs the Debian package on a freshly bootstrapped Debian 12 and starts the program there.
#
#   sudo tests/package/clean_install.sh [ROOT] [MIRROR]
#
# ROOT (default /var/tmp/determinanti-clean) holds two trees: base/, a plain `debootstrap
# --variant=minbase bookworm` made once and kept, and run/, a fresh copy of base/ for every run,
# so each run starts from a machine that has never seen the package. MIRROR defaults to the
# Debian mirror this machine's apt already uses (`apt-cache policy`, the bookworm/main line);
# the security archive is taken from there too when apt knows one.
#
# The script builds the .deb (Release, cpack) in BUILD_DIR (default build-pkg in the source
# tree), installs it with apt-get from Debian alone, then checks: the program, its desktop entry,
# icon, metadata, manual page, copyright and changelog are in place, nothing it or the X11
# platform plugin links is missing, and under an Xvfb inside the root, with QT_QPA_PLATFORM
# unset, it opens the window "Calculul Determinantilor" and paints it. The screenshot is left
# at ROOT/start-window.png.
# The last line is "clean install: PASS" or "clean install: FAIL (...)"; the exit status follows.
# Needs root, debootstrap, and network access to the mirror. Not part of scripts/test.sh.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
root=${1:-/var/tmp/determinanti-clean}
mirror=${2:-}
build=${BUILD_DIR:-$src/build-pkg}
suite=bookworm
base=$root/base
run=$root/run
started=$SECONDS

fail() {
  echo "clean install: FAIL ($*)"
  exit 1
}
step() { printf '[%4ds] %s\n' $((SECONDS - started)) "$*"; }

[[ $(id -u) -eq 0 ]] || fail "run as root: debootstrap, mount and chroot need it"
command -v debootstrap >/dev/null || fail "debootstrap is missing (apt-get install debootstrap)"

# The mirror and the security archive as this machine's apt sees them, e.g.
#   500 http://mirror.example/debian bookworm/main amd64 Packages
apt_uri() { apt-cache policy | awk -v s="$1/main" '$3 == s { print $2; exit }'; }
[[ -n $mirror ]] || mirror=$(apt_uri "$suite")
[[ -n $mirror ]] || fail "no $suite mirror in the apt configuration; pass one as the second argument"
security=$(apt_uri "$suite-security")
# apt's proxy, if it has one, serves debootstrap too.
eval "$(apt-config shell http_proxy Acquire::http::Proxy)"
[[ -z ${http_proxy:-} ]] || export http_proxy

mounts=()
cleanup() {
  local i p
  # Whatever still runs inside the root (an X server of a check that was cut short) holds its
  # mounts; those processes are this script's own.
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/root" 2>/dev/null) != "$run"* ]] || kill "${p#/proc/}" 2>/dev/null || true
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  mounts=()
}
trap cleanup EXIT
trap 'exit 130' INT TERM
bind() {
  mount "$@"
  mounts+=("${*: -1}")
}
# A run killed before its trap ran may have left mounts in run/; they must go before rm -rf.
leftovers() { awk -v r="$run" 'index($2, r) == 1 { print $2 }' /proc/self/mounts | sort -r; }
while read -r m; do [[ -z $m ]] || umount -l "$m"; done < <(leftovers)
[[ -z $(leftovers) ]] || fail "mounts under $run are still in use"

mkdir -p "$root"
step "building the package in $build"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDETERMINANTI_TESTS=OFF \
  >"$root/cmake.log" 2>&1 || fail "cmake configure failed, see $root/cmake.log"
cmake --build "$build" >>"$root/cmake.log" 2>&1 || fail "build failed, see $root/cmake.log"
rm -f "$build"/determinanti_*.deb
(cd "$build" && cpack -G DEB) >>"$root/cmake.log" 2>&1 || fail "cpack failed, see $root/cmake.log"
deb=$(ls "$build"/determinanti_*.deb)
echo "package: $(basename "$deb")"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

if [[ ! -e $base/.complete ]]; then
  step "bootstrapping Debian $suite into $base (once)"
  rm -rf "$base"
  debootstrap --variant=minbase "$suite" "$base" "$mirror" >"$root/debootstrap.log" 2>&1 ||
    fail "debootstrap failed, see $root/debootstrap.log"
  touch "$base/.complete"
fi

step "copying the pristine root to $run"
rm -rf "$run"
cp -a "$base" "$run"
rm "$run/.complete"
{
  echo "deb $mirror $suite main"
  echo "deb $mirror $suite-updates main"
  [[ -z $security ]] || echo "deb $security $suite-security main"
} >"$run/etc/apt/sources.list"
# Mirrors that serve a dated snapshot carry Release files past their Valid-Until.
echo 'Acquire::Check-Valid-Until "false";' >"$run/etc/apt/apt.conf.d/99clean-install"
[[ -z ${http_proxy:-} ]] || echo "Acquire::http::Proxy \"$http_proxy\";" \
  >>"$run/etc/apt/apt.conf.d/99clean-install"
# No daemons start inside the root.
printf '#!/bin/sh\nexit 101\n' >"$run/usr/sbin/policy-rc.d"
chmod +x "$run/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$run/etc/resolv.conf"
cp "$deb" "$run/root/"

bind -t proc proc "$run/proc"
bind -t sysfs sys "$run/sys"
bind --bind /dev "$run/dev"
bind --bind /dev/pts "$run/dev/pts"

in_root() { chroot "$run" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"; }

step "apt-get update"
in_root apt-get -q update >"$root/apt.log" 2>&1 || fail "apt-get update failed, see $root/apt.log"

# The package alone first, and without Recommends: its Depends must carry everything it needs,
# and nothing installed for the checks below may stand in for a missing dependency.
step "installing $(basename "$deb") from Debian alone"
t0=$SECONDS
in_root apt-get install -y --no-install-recommends "/root/$(basename "$deb")" >>"$root/apt.log" 2>&1 ||
  fail "apt-get could not install the package, see $root/apt.log"
echo "installed with $(grep -c '^Setting up ' "$root/apt.log") packages in $((SECONDS - t0)) s"

lib=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
missing=$(in_root ldd /usr/bin/Determinanti "/$lib/qt6/plugins/platforms/libqxcb.so" 2>&1 |
  grep 'not found' || true)
[[ -z $missing ]] || fail "unresolved libraries: $missing"
for f in usr/bin/Determinanti usr/share/applications/org.example.determinanti.desktop \
  usr/share/icons/hicolor/32x32/apps/determinanti.png \
  usr/share/icons/hicolor/scalable/apps/determinanti.svg \
  usr/share/metainfo/org.example.determinanti.metainfo.xml \
  usr/share/man/man1/Determinanti.1.gz usr/share/man/ro/man1/Determinanti.1.gz \
  usr/share/doc/determinanti/copyright \
  usr/share/doc/determinanti/changelog.Debian.gz; do
  [[ -e $run/$f ]] || fail "/$f is not installed"
done
entry=$run/usr/share/applications/org.example.determinanti.desktop
grep -qx 'Exec=Determinanti %f' "$entry" || fail "the desktop entry does not start Determinanti"
grep -qx 'Icon=determinanti' "$entry" || fail "the desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry does not validate"
fi
file -b "$run/usr/share/icons/hicolor/32x32/apps/determinanti.png" | grep -q '^PNG image' ||
  fail "the icon is not a PNG"
ls "$run"/usr/share/fonts/truetype/liberation*/LiberationSans-Regular.ttf >/dev/null 2>&1 ||
  fail "Liberation Sans is not installed"

# shellcheck disable=SC2016  # dpkg-query's own format
in_root dpkg-query -W -f '${Package}\n' | sort >"$root/packages-before-tools.txt"
step "installing the X server and screenshot tools for the start check"
in_root apt-get install -y --no-install-recommends xvfb xauth xdotool imagemagick \
  >>"$root/apt.log" 2>&1 || fail "could not install the check tools, see $root/apt.log"
in_root id student >/dev/null 2>&1 || in_root useradd -m student

# Started as a user starts it: an ordinary account, no QT_QPA_PLATFORM, so Qt takes xcb.
cat >"$run/root/start_check.sh" <<'EOF'
set -u
# The X server's abstract socket is shared with the machine outside the root, so the display
# number is the first free one, not a fixed one.
rm -f /tmp/display /tmp/mapped.txt /tmp/start-window.png
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>/tmp/display >/tmp/xvfb.log 2>&1 &
xvfb=$!
prog=""
trap 'kill $prog $xvfb 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.1; done
[ -s /tmp/display ] || { echo "Xvfb did not start:"; cat /tmp/xvfb.log; exit 1; }
export DISPLAY=:$(cat /tmp/display)
runuser -u student -- env -i HOME=/home/student DISPLAY=$DISPLAY PATH=/usr/bin:/bin \
  LANG=C.UTF-8 Determinanti >/tmp/program.log 2>&1 &
prog=$!
status=0
win=""
for _ in $(seq 200); do
  win=$(xdotool search --onlyvisible --name '^Calculul Determinantilor$' 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  kill -0 $prog 2>/dev/null || break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "no window 'Calculul Determinantilor' appeared"
  status=1
  kill $prog 2>/dev/null
else
  sleep 1  # the first paint follows the map
  pid=$(xdotool getwindowpid "$win")
  # Every file the running program has mapped: its libraries, the plugins Qt loaded, the fonts.
  awk '$6 ~ /^\// { print $6 }' /proc/$pid/maps | sort -u >/tmp/mapped.txt
  eval "$(xdotool getwindowgeometry --shell "$win")"
  echo "window ${WIDTH}x${HEIGHT}"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage /tmp/start-window.png
  colours=$(convert /tmp/start-window.png -format %k info:)
  echo "screenshot colours: $colours"
  # An unpainted window is one or two colours, a grey form with its labels a few hundred; the
  # background picture alone, decoded through libjpeg, brings tens of thousands.
  [ "$colours" -gt 2000 ] || { echo "the window was not painted with its picture"; status=1; }
  kill -0 $prog 2>/dev/null || { echo "the program exited"; status=1; }
  # The program itself, not runuser, so that it ends as a closed window would.
  kill "$pid"
fi
wait $prog 2>/dev/null
if [ -s /tmp/program.log ]; then echo "program output:"; cat /tmp/program.log; fi
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
exit $status
EOF
step "starting Determinanti under Xvfb in the root"
in_root sh /root/start_check.sh || fail "the program did not start and paint its window"
cp "$run/tmp/start-window.png" "$root/start-window.png"
! grep -q 'platform plugin' "$run/tmp/program.log" || fail "Qt reported a platform plugin problem"

# What the program loaded must come from the package's own dependencies, not from the check
# tools: a library or plugin owned by a package that arrived with xvfb or imagemagick is a
# dependency the package fails to name. Files of no package (caches) are not counted.
owner() {
  local alt
  case $1 in /usr/lib/*) alt=${1#/usr} ;; /lib/*) alt=/usr$1 ;; *) alt=$1 ;; esac
  in_root dpkg -S "$1" 2>/dev/null || in_root dpkg -S "$alt" 2>/dev/null || true
}
strays=""
owned=()
while read -r f; do
  pkg=$(owner "$f" | head -n1 | cut -d: -f1)
  [[ -n $pkg ]] || continue
  owned+=("$pkg")
  grep -qx "$pkg" "$root/packages-before-tools.txt" || strays+=" $f ($pkg)"
done <"$run/tmp/mapped.txt"
[[ -z $strays ]] || fail "loaded from packages the package does not pull in:$strays"
# The lookup itself must have worked: the program's own file belongs to the package.
printf '%s\n' "${owned[@]}" | grep -qx determinanti || fail "mapped files not found in dpkg"
xcb=$(grep '/platforms/libqxcb\.so$' "$run/tmp/mapped.txt") || fail "Qt did not load the X11 plugin"
echo "mapped files: $(wc -l <"$run/tmp/mapped.txt"), from $(printf '%s\n' "${owned[@]}" |
  sort -u | wc -l) packages, all pulled in by the package; X11 plugin from $(owner "$xcb" |
  cut -d: -f1)"

step "done; screenshot $root/start-window.png"
echo "clean install: PASS"
