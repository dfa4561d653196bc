#!/usr/bin/env bash
# The form with each Japanese font that the package lets stand in, one at a
# time: the font package is fetched with apt-get download, unpacked with
# dpkg-deb -x beside the others and shown to the test through a private
# fontconfig file that knows no other font. Nothing is installed.
#
#   fonts.sh FONTS_TEST CACHE
# CACHE keeps the downloads between runs. TAVIMOR_FONT_PICTURES=DIR keeps a
# picture of the window per font. Exits 77 (skipped) when no package can
# be fetched.
set -uo pipefail

TEST=$1
CACHE=$2
mkdir -p "$CACHE"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each row: the package | the family the form must end up with | whether
# the font fits the designed rectangles (fits) or makes them grow.
fonts=(
    "fonts-ipafont-gothic|IPAPGothic|fits"
    "fonts-vlgothic|VL PGothic|grows"
    "fonts-noto-cjk|Noto Sans CJK JP|grows"
    "fonts-takao-gothic|TakaoPGothic|fits"
)

failed=0
tested=0
for row in "${fonts[@]}"; do
    IFS='|' read -r package family fit <<< "$row"
    deb=$(ls "$CACHE/${package}_"*.deb 2> /dev/null | head -n 1)
    if [ -z "$deb" ]; then
        (cd "$CACHE" && apt-get download "$package" > "$scratch/apt.log" 2>&1)
        deb=$(ls "$CACHE/${package}_"*.deb 2> /dev/null | head -n 1)
    fi
    if [ -z "$deb" ]; then
        echo "not tested: $package cannot be fetched ($(tail -n 1 "$scratch/apt.log"))" >&2
        continue
    fi
    root=$scratch/$package
    dpkg-deb -x "$deb" "$root"
    cat > "$root.conf" << EOT
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$root/usr/share/fonts</dir>
  <cachedir>$root.cache</cachedir>
</fontconfig>
EOT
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
