#!/bin/bash
# tavimor-convert.exe as a filter between Linux pipes, as Wine hands them
# to it, and with --output-dir over a read-only folder of the Linux side.
#   pipes-test.sh WINE_RUN PREFIX EXE
set -u
wine_run=$1
prefix=$2
exe=$3

dir=$(mktemp -d)
cleanup() {
  umount -l "$dir/mounted" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}
run() { TAVIMOR_WINE_TIMEOUT=120 "$wine_run" "$prefix" "$exe" "$@"; }
# Wine shows the Linux root as drive Z:.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }

# A log with Shift-JIS, a NUL, a 0x1A and lone CRs: the bytes out must be
# those of X.log, which no text mode, code page or console stood between.
log=$dir/chat.txt
printf '[10:00] <Party>  \x83\x5e\x83\x8d\x83\x45(1)\r\n\x82\xb1\x82\xf1\x00\x1a\r\r\n[10:01] <Public> B(2)\nbye' > "$log"
expected=$(printf '\x83\x5e\x83\x8d\x83\x45:\x82\xb1\x82\xf1\x00\x1a\r\nB:bye\r\n' | od -An -tx1)

got=$(cat "$log" | run - 2>"$dir/err" | od -An -tx1)
[ "$got" = "$expected" ] || fail "pipe to pipe gave $got"
[ "$(cat "$dir/err")" = "-: コンバートが完了しました" ] || fail "pipe to pipe reported $(cat "$dir/err")"
run - <"$log" >"$dir/out" 2>/dev/null || fail "file to file: status $?"
[ "$(od -An -tx1 <"$dir/out")" = "$expected" ] || fail "file to file gave other bytes"
run "$(windows "$log")" >/dev/null 2>&1
[ "$(od -An -tx1 <"$dir/chat.log")" = "$expected" ] || fail "chat.log differs from what the filter wrote"

# The reader goes away at once: the run ends quietly with 1, and the file
# after the filter is not touched.
big=$dir/big.txt
for i in $(seq 1 20000); do printf '[10:00] <Party>  Alice(1)\r\nhello there, everyone\r\n'; done >"$big"
printf '[10:00] <Party>  L(1)\r\nl\r\n' >"$dir/later.txt"
{
  run - "$(windows "$dir/later.txt")" <"$big" 2>"$dir/err"
  echo $? >"$dir/status"
} | head -c 1 >/dev/null
[ "$(cat "$dir/status")" = 1 ] || fail "a closed pipe gave status $(cat "$dir/status")"
[ ! -s "$dir/err" ] || fail "a closed pipe said: $(cat "$dir/err")"
[ ! -e "$dir/later.log" ] || fail "the file after a closed pipe was converted"

# A read-only bind mount, which root cannot write either; skipped where
# nothing may be mounted.
mkdir "$dir/source" "$dir/mounted" "$dir/out1"
printf '[10:00] <Party>  A(1)\r\na\r\n' >"$dir/source/a.txt"
if mount --bind "$dir/source" "$dir/mounted" 2>/dev/null &&
   mount -o remount,bind,ro "$dir/mounted" 2>/dev/null; then
  run -o "$(windows "$dir/out1")" "$(windows "$dir/mounted")" >"$dir/out" 2>"$dir/err" ||
    fail "read-only source: status $?, $(cat "$dir/err")"
  [ "$(cat "$dir/out1/a.log")" = "$(printf 'A:a\r\n')" ] || fail "read-only source: a.log not in the output folder"
  run -o "$(windows "$dir/mounted")" "$(windows "$dir/source/a.txt")" >/dev/null 2>"$dir/err"
  code=$?
  [ $code = 2 ] || fail "a read-only output folder gave status $code"
  grep -q "^tavimor-convert: output folder " "$dir/err" || fail "a read-only output folder said: $(cat "$dir/err")"
  [ ! -e "$dir/source/a.log" ] || fail "a read-only output folder let a file be converted"
else
  echo "SKIP: no read-only bind mount here"
fi
[ $status = 0 ] && echo "pipes and output folder: all as expected"
exit $status
