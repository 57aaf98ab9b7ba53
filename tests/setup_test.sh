#!/usr/bin/env bash
# The set-up on a machine where packages are missing, with stand-ins for dpkg, dpkg-query and
# apt-get that write down how they were called:
#   - an ordinary user without sudo is told in one line what root runs, and nothing runs;
#   - an ordinary user with sudo gets the same packages installed through sudo;
#   - root installs them without sudo;
#   - with nothing missing, nobody is asked for anything.
# Run as root, the ordinary user is nobody, for real; run by anyone else, it is the caller.
#
#   tests/setup_test.sh scripts/setup.sh
set -euo pipefail
setup=$(realpath "${1:?usage: setup_test.sh SETUP_SH}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A PATH of its own, without sudo: the tools the set-up uses and the stand-ins.
bin=$work/bin
mkdir -p "$bin" "$work/calls"
chmod 777 "$work/calls"
for tool in bash env id grep awk cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
# $STANDIN_INSTALLED: "all" or "none" of the packages are installed.
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/bash
[[ $STANDIN_INSTALLED == all ]] || exit 1
case ${*: -1} in
  *:arm64) echo "arm64 install ok installed" ;;
  *) echo "amd64 install ok installed" ;;
esac
EOF
cat >"$bin/dpkg" <<'EOF'
#!/bin/bash
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) [[ $STANDIN_INSTALLED == all ]] && echo arm64 ;;
  *) echo "dpkg $*" >>"$STANDIN_CALLS" ;;
esac
exit 0
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$STANDIN_CALLS"
EOF
chmod 755 "$bin"/dpkg-query "$bin"/dpkg "$bin"/apt-get
withSudo=$work/with-sudo
mkdir -p "$withSudo"
cat >"$withSudo/sudo" <<'EOF'
#!/bin/bash
echo "sudo $1" >>"$STANDIN_CALLS"
exec "$@"
EOF
chmod 755 "$withSudo" "$withSudo/sudo"

ordinary=()
if (($(id -u) == 0)); then
  ordinary=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# run NAME AS PATH INSTALLED: the set-up with --test, its output in $out and its calls in $calls.
run() {
  local name=$1 as=$2 path=$3 installed=$4
  local callFile=$work/calls/$name
  : >"$callFile"
  chmod 666 "$callFile"
  local who=()
  [[ $as == ordinary ]] && who=("${ordinary[@]}")
  status=0
  out=$(cd / && "${who[@]}" /usr/bin/env -i PATH="$path" STANDIN_INSTALLED="$installed" \
    STANDIN_CALLS="$callFile" bash "$setup" --test 2>&1) || status=$?
  calls=$(cat "$callFile")
}
# The packages of the last call of apt-get install.
installed() { sed -n 's/^apt-get install -y --no-install-recommends //p' <<<"$calls" | tail -n 1; }

run sudo ordinary "$withSudo:$bin" none
((status == 0)) || fail "with sudo: status $status: $out"
expected="sudo dpkg
dpkg --add-architecture arm64
sudo apt-get
apt-get update
sudo env
apt-get install -y --no-install-recommends $(installed)"
[[ $calls == "$expected" ]] || fail "with sudo, the calls were:
$calls"
wanted=$(installed)
for package in build-essential qt6-base-dev libjpeg-dev qt6-base-dev:arm64 libjpeg-dev:arm64 \
  libclang-rt-dev lintian; do
  [[ " $wanted " == *" $package "* ]] || fail "with sudo, $package is not installed: $wanted"
done

run nosudo ordinary "$bin" none
line="setup.sh: packages are missing and there is no sudo; as root run: su -c 'dpkg --add-architecture arm64 && apt-get update && apt-get install -y --no-install-recommends $wanted'"
((status == 1)) || fail "without sudo: status $status, not 1"
[[ $out == "$line" ]] || fail "without sudo, the set-up said:
$out"
[[ -z $calls ]] || fail "without sudo, the set-up ran:
$calls"

if (($(id -u) == 0)); then
  run root root "$bin" none
  ((status == 0)) || fail "as root: status $status: $out"
  [[ $calls == *"apt-get install -y --no-install-recommends $wanted" && $calls != *sudo* ]] ||
    fail "as root, the calls were:
$calls"
else
  echo "not root: the root case is left out"
fi

run complete ordinary "$bin" all
((status == 0)) && [[ -z $out && -z $calls ]] ||
  fail "with nothing missing: status $status, said '$out', ran '$calls'"

((failures == 0)) || exit 1
echo "PASS"
