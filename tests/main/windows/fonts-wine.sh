#!/usr/bin/env bash
# The Win32 window under Wine with each Japanese font that the package
# lets stand in, one at a time: "ＭＳ Ｐゴシック" is missing, as on a
# Windows without the Japanese supplemental fonts, and Wine's font
# replacement maps that name to the one font Wine is shown (through a
# private fontconfig file, see ../fonts-lib.sh). The form test measures
# every caption against its control, and a picture of the real program's
# window is kept per font.
#
#   fonts-wine.sh WINE_RUN PREFIX FONTS_TEST TAVIMOR_EXE CACHE PICTURES
#
# WINE_RUN is scripts/wine-run, PREFIX a Wine prefix of the test's own
# (made on first use), CACHE keeps the font downloads between runs and
# PICTURES gets windows-PACKAGE.png. Exits 77 (skipped) when no font
# package can be fetched.
set -euo pipefail

WINE_RUN=$1
PREFIX=$2
TEST=$3
TAVIMOR=$4
CACHE=$5
PICTURES=$6

. "$(dirname "$0")/../e2e-lib.sh"
. "$(dirname "$0")/../fonts-lib.sh"
# The server of our own prefix, and with it every Wine process in it.
end_server() { WINEPREFIX=$PREFIX timeout -k 5 30 wineserver -k 2>/dev/null || true; }
end_more() { end_server; }
wine_run() { TAVIMOR_WINE_TIMEOUT=${TAVIMOR_WINE_TIMEOUT:-120} "$WINE_RUN" "$PREFIX" "$@"; }

start_display
mkdir -p "$PICTURES"
if [ ! -f "$PREFIX/system.reg" ]; then
    mkdir -p "$PREFIX"
    TAVIMOR_WINE_TIMEOUT=300 wine_run wineboot --init >/dev/null 2>&1 || fail "the Wine prefix could not be made"
fi

failed=0
tested=0
for row in "${FONTS[@]}"; do
    IFS='|' read -r package family fit <<< "$row"
    root=$WORK/$package
    unpack_font "$package" "$CACHE" "$root" || continue
    # Every Wine process of the prefix, its server among them, with this
    # font alone.
    end_server
    export FONTCONFIG_FILE=$root.conf
    wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 \
        || fail "the DPI could not be set"
    fits=
    [ "$fit" = fits ] && fits=1
    # First with the designed name missing and nothing in its place, as on
    # a Windows without the Japanese supplemental fonts: the window picks
    # the stand-in itself. Then with Wine's replacement mapping the name to
    # the font, as the Windows read-me tells Wine users to set it.
    for mapping in unmapped mapped; do
        if [ $mapping = mapped ]; then
            wine_run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d "$family" /f \
                >/dev/null 2>&1 || fail "the font replacement could not be set"
        else
            wine_run reg delete 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /f >/dev/null 2>&1 || true
        fi
        # shellcheck disable=SC2046 # an empty word is no variable for env
        if ! env TAVIMOR_FONT_FAMILY="$family" $([ -n "$fits" ] && echo TAVIMOR_FONT_FITS=1) \
            $([ $mapping = unmapped ] && echo TAVIMOR_FONT_UNMAPPED=1) \
            "$WINE_RUN" "$PREFIX" "$TEST" >"$WORK/out" 2>&1; then
            echo "FAIL with $package alone, $mapping:" >&2
            grep -E "FAIL|Failure|Expected|Which is|Value of|caption|outside|and " "$WORK/out" >&2 || cat "$WORK/out" >&2
            failed=1
        else
            echo "$package ($family, $mapping): every caption whole"
        fi
    done
    # The real program's window as a person sees it: its client area.
    start_program wine_run "$TAVIMOR"
    sleep 1
    import -window "$MAIN" "$PICTURES/windows-$package.png" || fail "no picture of the window with $package"
    kill "$TAVIMOR_PID" 2>/dev/null || true
    wait "$TAVIMOR_PID" 2>/dev/null || true
    end_server
    unset FONTCONFIG_FILE
    tested=$((tested + 1))
    rm -rf "$root" "$root.cache"
done
if [ "$tested" = 0 ]; then
    echo "skipped: no font package could be fetched" >&2
    exit 77
fi
exit $failed
