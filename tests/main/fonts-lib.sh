# The Japanese fonts that the package lets stand in for the one the form
# was designed for, and how a test shows Qt or Wine one of them alone: the
# font package is fetched with apt-get download, unpacked with dpkg-deb -x
# and named in a private fontconfig file that knows no other font. Nothing
# is installed. Sourced by fonts.sh (the Qt window) and
# windows/fonts-wine.sh (the Win32 window under Wine).

# Each row: the package | the family the form must end up with | whether
# the font fits the designed rectangles (fits) or makes them grow.
FONTS=(
    "fonts-ipafont-gothic|IPAPGothic|fits"
    "fonts-vlgothic|VL PGothic|grows"
    "fonts-noto-cjk|Noto Sans CJK JP|grows"
    "fonts-takao-gothic|TakaoPGothic|fits"
)

# unpack_font PACKAGE CACHE ROOT: the package's files under ROOT, and
# ROOT.conf, the fontconfig file that shows them alone. CACHE keeps the
# downloads between runs. Fails, saying why, when the package cannot be
# fetched.
unpack_font() {
    local package=$1 cache=$2 root=$3 deb
    mkdir -p "$cache"
    deb=$(ls "$cache/${package}_"*.deb 2>/dev/null | head -n 1)
    if [ -z "$deb" ]; then
        (cd "$cache" && apt-get download "$package" >"$root.apt.log" 2>&1)
        deb=$(ls "$cache/${package}_"*.deb 2>/dev/null | head -n 1)
    fi
    if [ -z "$deb" ]; then
        echo "not tested: $package cannot be fetched ($(tail -n 1 "$root.apt.log"))" >&2
        return 1
    fi
    dpkg-deb -x "$deb" "$root"
    cat >"$root.conf" <<EOT
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$root/usr/share/fonts</dir>
  <cachedir>$root.cache</cachedir>
</fontconfig>
EOT
}
