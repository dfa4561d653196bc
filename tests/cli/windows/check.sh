# The checks of the Windows shell tests: `check WHAT TEST` prints "ok:" or
# "FAIL:" with WHAT, as TEST (a shell condition) holds or not, and counts
# the failures in $failures. Sourced, with the test's own folder at hand.
failures=0
check() {
    if eval "$2"; then
        printf 'ok: %s\n' "$1"
    else
        printf 'FAIL: %s\n' "$1"
        failures=$((failures + 1))
    fi
}
