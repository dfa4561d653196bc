#!/bin/sh
# tavimor-convert.exe writing to a console rather than to a file: under Wine
# on a pseudo-terminal, standard output is a console, and the report must
# read right there in any code page, which only WriteConsoleW gives (UTF-8
# bytes written as they are would show as code page 437 or 932 text).
#   console-test.sh WINE_RUN PREFIX EXE
set -eu
wine_run=$1
prefix=$2
exe=$3

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '[10:00] <Party>  Alice(1)\r\nhi\r\n' > "$dir/한국어.txt"
# Wine shows the Linux root as drive Z:.
windows_path="Z:$(printf '%s' "$dir/한국어.txt" | tr / '\\')"

status=0
for locale in C.UTF-8 ja_JP.UTF-8; do
  shown=$(TAVIMOR_WINE_LOCALE=$locale TAVIMOR_WINE_TIMEOUT=60 \
          script -qec "'$wine_run' '$prefix' '$exe' '$windows_path'" /dev/null </dev/null | tr -d '\r')
  if printf '%s' "$shown" | grep -qF "$windows_path: コンバートが完了しました"; then
    echo "$locale: the console shows the report as written"
  else
    echo "$locale: the console shows something else:"
    printf '%s\n' "$shown" | od -c | head -20
    status=1
  fi
done
exit $status
