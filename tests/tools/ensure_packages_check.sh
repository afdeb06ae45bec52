#!/bin/sh
# Runs the package step against stand-in dpkg-query, apt-get and id programs
# placed first on PATH, and checks what it asks apt-get to install.
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"
cat > "$bin/dpkg-query" <<'STUB'
#!/bin/sh
# The last argument is the package; it is installed unless listed in $FAKE_MISSING.
for p; do pkg=$p; done
for m in $FAKE_MISSING; do
    [ "$m" = "$pkg" ] && { echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; }
done
printf 'install ok installed'
STUB
cat > "$bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >> "$FAKE_LOG"
STUB
cat > "$bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
chmod +x "$bin"/*
fail=0
check() { # name expected actual
    if [ "$2" != "$3" ]; then echo "FAIL $1: expected [$2] got [$3]"; fail=1; else echo "ok   $1"; fi
}
run() { # uid missing -> sets rc, log
    : > "$work/log"
    FAKE_UID=$1 FAKE_MISSING=$2 FAKE_LOG=$work/log PATH="$bin:$PATH" \
        sh "$script" cmake g++ zlib1g-dev libsndfile1-dev > "$work/out" 2> "$work/err"
    rc=$?
    log=$(grep -v '^update' "$work/log" | tr '\n' ' ' | sed 's/ *$//')
}

run 0 "zlib1g-dev libsndfile1-dev"
check "root, two missing: exit" 0 "$rc"
check "root, two missing: installs exactly those" "install -y -q --no-install-recommends zlib1g-dev libsndfile1-dev" "$log"
check "root, two missing: updates the index first" "update -q" "$(head -n 1 "$work/log")"

run 0 ""
check "root, none missing: exit" 0 "$rc"
check "root, none missing: apt-get not called" "" "$(cat "$work/log")"

run 1000 "g++"
check "not root: fails" 1 "$rc"
check "not root: apt-get not called" "" "$(cat "$work/log")"
grep -q "g++" "$work/err" || { echo "FAIL not root: missing package not named"; fail=1; }

exit $fail
