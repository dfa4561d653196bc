#!/bin/sh
# tavimor-convert.exe on a Linux disk under Wine, which holds names that no
# Windows path can carry. Made from the Linux side, each fixture must give
# exactly its own result: converted where it is, or reported as a file that
# cannot be opened; never another file read or written in its place.
#   names-test.sh WINE_RUN PREFIX EXE
set -eu
wine_run=$1
prefix=$2
exe=$3

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
log='[10:00] <Party>  Alice(1)\r\nhi\r\n'
want=$(printf 'Alice:hi\r\n' | od -An -c)
put() { mkdir -p "$(dirname "$1")"; printf "$log" >"$1"; }
keep() { mkdir -p "$(dirname "$1")"; printf 'keep' >"$1"; }
win() { printf 'Z:%s' "$dir/$1" | tr / '\\'; }

# In the dropped folder top/mid/drop: names holding "\" or ":", names that
# Wine lists alike as U+FFFD (0xFE, 0xFF, and ソ in code page 932, 83 5C,
# whose second byte is "\"), and one plain log. The files those names
# would lead to, rebuilt as paths, hold .log files that must stay.
drop=top/mid/drop
put "$dir/$drop/..\\..\\victim.txt"
put "$dir/top/victim.txt"
keep "$dir/top/victim.log"
put "$dir/$drop/a\\b.txt"
put "$dir/$drop/a/b.txt"
keep "$dir/$drop/a/b.log"
put "$dir/$drop/c:d.txt"
put "$dir/$drop/$(printf '\376').txt"
put "$dir/$drop/$(printf '\377').txt"
put "$dir/$drop/$(printf '\203\134').txt"
put "$dir/$drop/plain.txt"
# Folders whose names end in "." or " ", beside their namesakes.
put "$dir/sub./same.txt"
put "$dir/sub./only.txt"
put "$dir/sub/same.txt"
keep "$dir/sub/same.log"
put "$dir/sub /space.txt"
put "$dir/x/.../dots.txt"
# A FIFO and a link to a device, named directly.
mkfifo "$dir/fifo.txt"
ln -s /dev/zero "$dir/zero.txt"

status=0
TAVIMOR_WINE_TIMEOUT=120 "$wine_run" "$prefix" "$exe" "$(win "$drop")" "$(win sub.)" "$(win 'sub ')" \
    "$(win x/...)" "$(win fifo.txt)" "$(win zero.txt)" "" >"$dir/out" 2>"$dir/err" || status=$?
tr -d '\r' <"$dir/out" >"$dir/out.txt"
tr -d '\r' <"$dir/err" >"$dir/err.txt"

. "$(dirname "$0")/check.sh"
converted() { [ "$(od -An -c <"$dir/$1")" = "$want" ]; }
kept() { [ "$(cat "$dir/$1")" = keep ]; }
reported() { grep -qxF "$(win "$1"): ファイルのオープンに失敗しました" "$dir/err.txt"; }
opened=ファイルのオープンに失敗しました

check "exit status 1" '[ "$status" -eq 1 ]'
check '..\..\victim.txt is reported, victim.log two folders up stays' \
    'reported "$drop/..\\..\\victim.txt" && kept top/victim.log'
check 'a\b.txt is reported, a/b.log stays' 'reported "$drop/a\\b.txt" && kept "$drop/a/b.log"'
check 'c:d.txt is reported' 'reported "$drop/c:d.txt"'
check "three names Wine cannot decode: three reports, nothing written" \
    '[ "$(grep -c "$(printf "\357\277\275").*: $opened\$" "$dir/err.txt")" -eq 3 ] && ! ls "$dir/$drop" | grep -q "$(printf "\357\277\275")"'
check "nothing else written in the dropped folder or above it" \
    '[ "$(find "$dir/top" -name "*.log" | wc -l)" -eq 3 ]'
check "plain.txt is converted" 'converted "$drop/plain.log"'
check "sub./same.txt is converted, not sub/same.txt" 'converted sub./same.log && kept sub/same.log'
check "sub./only.txt is converted" 'converted sub./only.log'
check "a folder ending in a space gives its own file" 'converted "sub /space.log"'
check "a folder named ... gives its own file" 'converted x/.../dots.log'
check "a FIFO named directly cannot be opened" 'reported fifo.txt'
check "a link to a device named directly cannot be opened" 'reported zero.txt'
check "an empty argument names nothing, and is seen as ''" "grep -qxF \"'': no such file or folder\" \"\$dir/err.txt\""
check "nothing cannot be examined" '! grep -q "cannot be examined" "$dir/err.txt"'
# A name with a line break, which Windows cannot open, beside the name it
# would pass for, in each language: every report is one line, the odd
# name quoted as a shell reads it back, the plain one as it is.
nl='
'
put "$dir/lines/important.txt"
put "$dir/lines/x${nl}important.txt"
quoted() { printf '%s' "'$(win "$1")'\$'\\n''$2'"; }
for locale in C.UTF-8 ja_JP.UTF-8; do
  case $locale in
    ja*) missing=そのようなファイルやフォルダーはありません ;;
    *) missing='no such file or folder' ;;
  esac
  lines_status=0
  TAVIMOR_WINE_LOCALE=$locale TAVIMOR_WINE_TIMEOUT=120 "$wine_run" "$prefix" "$exe" "$(win lines)" \
      "$(win "lines/x${nl}gone.txt")" >"$dir/out" 2>"$dir/err" || lines_status=$?
  tr -d '\r' <"$dir/out" >"$dir/lines-out.txt"
  tr -d '\r' <"$dir/err" >"$dir/lines-err.txt"
  check "$locale: a name with a line break gets one quoted line" \
      '[ "$lines_status" -eq 1 ] &&
       [ "$(cat "$dir/lines-out.txt")" = "$(win lines/important.txt): コンバートが完了しました" ] &&
       [ "$(cat "$dir/lines-err.txt")" = "$(quoted lines/x important.txt): $opened
$(quoted lines/x gone.txt): $missing" ]'
done
if [ "$failures" -ne 0 ]; then
    echo "--- standard output"; cat "$dir/out.txt"
    echo "--- standard error"; cat "$dir/err.txt"
    echo "--- the line breaks' run"; cat "$dir/lines-out.txt" "$dir/lines-err.txt"
    exit 1
fi
