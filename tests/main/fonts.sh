#!/usr/bin/env bash
# The form with each Japanese font that the package lets stand in, one at a
# time, each shown to the test alone (see fonts-lib.sh).
#
#   fonts.sh FONTS_TEST CACHE
# CACHE keeps the downloads between runs. TAVIMOR_FONT_PICTURES=DIR keeps a
# picture of the window per font. Exits 77 (skipped) when no package can
# be fetched.
set -uo pipefail

TEST=$1
CACHE=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/fonts-lib.sh"

failed=0
tested=0
for row in "${FONTS[@]}"; do
    IFS='|' read -r package family fit <<< "$row"
    root=$scratch/$package
    unpack_font "$package" "$CACHE" "$root" || continue
    picture=
    [ -n "${TAVIMOR_FONT_PICTURES:-}" ] && picture=$TAVIMOR_FONT_PICTURES/window-$package.png
    fits=
    [ "$fit" = fits ] && fits=1
    # shellcheck disable=SC2046 # an empty word is no variable for env
    if ! env FONTCONFIG_FILE="$root.conf" QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 ASAN_OPTIONS=detect_leaks=0 \
        TAVIMOR_FONT_FAMILY="$family" TAVIMOR_FONT_PICTURE="$picture" \
        $([ -n "$fits" ] && echo TAVIMOR_FONT_FITS=1) "$TEST" > "$scratch/out" 2>&1; then
        echo "FAIL with $package alone:" >&2
        grep -E "FAIL|Actual|Expected|Loc" "$scratch/out" >&2
        failed=1
    else
        echo "$package ($family): every caption whole"
    fi
    tested=$((tested + 1))
    rm -rf "$root" "$root.cache"
done
if [ "$tested" = 0 ]; then
    echo "skipped: no font package could be fetched" >&2
    exit 77
fi
exit $failed
