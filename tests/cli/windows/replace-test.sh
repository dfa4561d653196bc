#!/bin/bash
# tavimor-convert.exe replacing X.log on a Linux disk under Wine, looked at
# from the Linux side, where Wine's permission bits and other users' files
# show: the new X.log keeps the old one's bits, its hidden file is never
# open to more people than the old X.log, a log the user may not write is
# refused without a trace, and what killed runs left is swept, nothing else.
#   replace-test.sh WINE_RUN PREFIX EXE
set -eu
wine_run=$1
prefix=$2
exe=$3

umask 022
dir=$(mktemp -d)
nobody_prefix=
cleanup() {
    if [ -n "$nobody_prefix" ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups env WINEPREFIX="$nobody_prefix" \
            timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
chmod 755 "$dir"
entry='[10:00] <Party>  Alice(1)\r\nhi\r\n'
win() { printf 'Z:%s' "$dir/$1" | tr / '\\'; }
run() { TAVIMOR_WINE_TIMEOUT=120 "$wine_run" "$prefix" "$exe" "$@" >"$dir/out" 2>"$dir/err"; }
hidden() { find "$1" -maxdepth 1 -name '.tavimor-*' | wc -l; }

. "$(dirname "$0")/check.sh"

# The bits of the new X.log: the old one's, where Wine can tell them (it
# sees no group of its own in a file's access list), and a new one's
# 0666 less the umask.
mkdir "$dir/modes"
for name in private shared open new; do printf "$entry" >"$dir/modes/$name.txt"; done
for pair in private:600 shared:644 open:640; do
    printf 'old' >"$dir/modes/${pair%%:*}.log"
    chmod "${pair#*:}" "$dir/modes/${pair%%:*}.log"
done
run "$(win modes)"
mode() { stat -c %a "$dir/modes/$1.log"; }
check "a 0600 log stays 0600" '[ "$(mode private)" = 600 ]'
check "a 0644 log stays 0644" '[ "$(mode shared)" = 644 ]'
check "a 0640 log becomes no wider: 0600" '[ "$(mode open)" = 600 ]'
check "a new log gets 0666 less the umask" '[ "$(mode new)" = 644 ]'
check "every log is converted" '[ "$(grep -c コンバートが完了しました "$dir/out")" -eq 4 ]'
check "no hidden file is left" '[ "$(hidden "$dir/modes")" -eq 0 ]'

# While a big log is converted, its hidden file is watched: it may never
# let anyone do what the old X.log did not let them.
for pair in private:600 shared:644; do
    name=${pair%%:*} old=${pair#*:}
    mkdir "$dir/$name-big"
    yes "$(printf '[10:00] <Party>  Alice(1)\r\na message of some length to convert\r')" | head -c 48M \
        >"$dir/$name-big/big.txt"
    : >"$dir/seen"
    # A busy machine may let a run pass between two looks: up to three
    # runs, until one is seen.
    for attempt in 1 2 3; do
        printf 'old' >"$dir/$name-big/big.log"
        chmod "$old" "$dir/$name-big/big.log"
        run "$(win "$name-big")" &
        runner=$!
        while kill -0 "$runner" 2>/dev/null; do
            find "$dir/$name-big" -maxdepth 1 -name '.tavimor-*' -printf '%m\n' >>"$dir/seen" 2>/dev/null || true
        done
        wait "$runner" || true
        [ -s "$dir/seen" ] && break
    done
    wider=$(sort -u "$dir/seen" | while read -r m; do
        [ $((8#$m & ~8#$old & 8#777)) -eq 0 ] || echo "$m"
    done)
    check "a $old log's hidden file was seen, never wider than $old (seen: $(sort -u "$dir/seen" | tr '\n' ' '))" \
        '[ -s "$dir/seen" ] && [ -z "$wider" ]'
    check "a $old big log is converted and keeps $old" \
        '[ "$(stat -c %a "$dir/$name-big/big.log")" = "$old" ] && [ "$(stat -c %s "$dir/$name-big/big.log")" -gt 1000000 ]'
    rm -rf "${dir:?}/$name-big"
done

# What killed runs left, from either system, is removed once a day old,
# read-only or not; a fresh one, a link and what it leads to stay.
mkdir "$dir/swept"
printf "$entry" >"$dir/swept/chat.txt"
printf 'old' >"$dir/swept/chat.log"
printf 'copy' >"$dir/swept/.tavimor-0000000000a1.tmp"
printf 'copy' >"$dir/swept/.tavimor-0000000000a2.tmp"
chmod 444 "$dir/swept/.tavimor-0000000000a2.tmp"
printf 'copy' >"$dir/swept/.tavimor-0000000000a3.tmp"
printf 'precious' >"$dir/swept/victim"
ln -s victim "$dir/swept/.tavimor-0000000000a4.tmp"
touch -d '2 days ago' "$dir/swept/.tavimor-0000000000a1.tmp" "$dir/swept/.tavimor-0000000000a2.tmp" \
    "$dir/swept/victim"
touch -h -d '2 days ago' "$dir/swept/.tavimor-0000000000a4.tmp"
run "$(win swept/chat.txt)"
gone() { [ ! -e "$dir/swept/$1" ] && [ ! -L "$dir/swept/$1" ]; }
check "a day-old leftover is removed" 'gone .tavimor-0000000000a1.tmp'
check "a day-old read-only leftover is removed" 'gone .tavimor-0000000000a2.tmp'
check "a fresh one stays" '[ -f "$dir/swept/.tavimor-0000000000a3.tmp" ]'
check "a link with a hidden name stays, and what it leads to" \
    '[ -L "$dir/swept/.tavimor-0000000000a4.tmp" ] && [ "$(cat "$dir/swept/victim")" = precious ]'
check "the log is converted" '[ "$(cat "$dir/swept/chat.log")" = "$(printf "Alice:hi\r\n")" ]'

# Another user's log, which this user may not write, under Wine run as an
# ordinary user (in a prefix of its own, which Wine wants that user to
# own): refused before anything is read, and nothing left behind, however
# often it is tried. Root may write anything, so only root can set it up.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    mkdir "$dir/foreign" "$dir/home"
    chmod 777 "$dir/foreign"
    chown 65534:65534 "$dir/home"
    nobody_prefix=$dir/home/prefix
    printf "$entry" >"$dir/foreign/theirs.txt"
    printf 'theirs' >"$dir/foreign/theirs.log"
    chmod 644 "$dir/foreign/theirs.log"
    printf "$entry" >"$dir/foreign/mine.txt"
    printf 'old' >"$dir/foreign/mine.log"
    chown 65534:65534 "$dir/foreign/mine.log"
    chmod 600 "$dir/foreign/mine.log"
    as_nobody() {
        setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME="$dir/home" \
            WINEPREFIX="$nobody_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 \
            timeout -k 10 300 wine "$@"
    }
    as_nobody cmd /c exit >/dev/null 2>&1 || true
    status=0
    for _ in 1 2 3; do
        as_nobody "$exe" "$(win foreign)" >"$dir/out" 2>"$dir/err" || status=$?
    done
    check "another user's log is refused" \
        '[ "$status" -eq 1 ] && grep -q "theirs.txt: 出力ファイルの作成に失敗しました" "$dir/err" && [ "$(cat "$dir/foreign/theirs.log")" = theirs ]'
    check "three refusals leave no hidden file" '[ "$(hidden "$dir/foreign")" -eq 0 ]'
    check "the user's own 0600 log beside it is converted and stays 0600" \
        'grep -q "mine.txt: コンバートが完了しました" "$dir/out" && [ "$(stat -c %a "$dir/foreign/mine.log")" = 600 ]'
else
    echo "skipped: another user's log (needs root and setpriv to set up)"
fi

if [ "$failures" -ne 0 ]; then
    echo "--- last standard output"; cat "$dir/out"
    echo "--- last standard error"; cat "$dir/err"
    exit 1
fi
