#!/usr/bin/env bash
# scripts/build.sh and its lock, in scratch checkouts whose build only records when it ran:
#   - a second build of one checkout waits while another process holds that checkout's lock;
#   - a build of another checkout goes ahead meanwhile;
#   - nothing is written to the temporary folder, and a lock file another account left there in the old
#     place (a sticky, world-writable folder) stops nobody.
#   build-lock-test.sh SOURCE_DIR
set -euo pipefail
source=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A checkout with the project's build script and a project whose one target appends the time it ran.
make_checkout() {
    mkdir -p "$1/scripts"
    cp "$source/scripts/build.sh" "$1/scripts/"
    cat > "$1/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(LockTest NONE)
add_custom_target(record ALL COMMAND sh -c "date +%s.%N >> built" WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" VERBATIM)
CMAKE
}

now() { date +%s.%N; }
earlier() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

make_checkout "$scratch/a"
make_checkout "$scratch/b"
mkdir -m 700 "$scratch/tmp"
export TMPDIR="$scratch/tmp"

# Another process holds checkout a's lock for three seconds.
flock "$scratch/a/build.lock" sh -c "sleep 3; date +%s.%N > '$scratch/released'" &
holder=$!
sleep 0.5

"$scratch/b/scripts/build.sh" > "$scratch/b.log" 2>&1 || fail "checkout b did not build: $(cat "$scratch/b.log")"
[ ! -e "$scratch/released" ] || fail "checkout b waited for checkout a's lock"

"$scratch/a/scripts/build.sh" > "$scratch/a.log" 2>&1 || fail "checkout a did not build: $(cat "$scratch/a.log")"
wait "$holder"
earlier "$(cat "$scratch/released")" "$(cat "$scratch/a/built")" || fail "checkout a built while its lock was held"

[ -z "$(ls -A "$TMPDIR")" ] || fail "the build wrote into the temporary folder: $(ls -A "$TMPDIR")"

# Another account, with the temporary folder /tmp is: the lock file an older build left there belongs to
# root and may not be opened by anyone else (fs.protected_regular).
if [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1; then
    mkdir -m 1777 "$scratch/shared-tmp"
    : > "$scratch/shared-tmp/vacillo-build.lock"
    make_checkout "$scratch/c"
    chown -R nobody "$scratch/c"
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$scratch/c" TMPDIR="$scratch/shared-tmp" \
        "$scratch/c/scripts/build.sh" > "$scratch/c.log" 2>&1 || fail "another account could not build: $(cat "$scratch/c.log")"
    [ -s "$scratch/c/built" ] || fail "another account's build did not run"
fi
echo "build lock: ok"
