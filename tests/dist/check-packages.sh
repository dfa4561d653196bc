#!/usr/bin/env bash
# Checks the packages that `make dist` made, as Debian's tools and a user
# would meet them, without installing anything on this machine:
#   check-packages.sh DIST WINEPREFIX
# DIST holds the packages; WINEPREFIX is a Wine prefix of the check's own
# (made on first use). Every check runs; the failures are listed at the end.
set -euo pipefail
dist=$(cd "$1" && pwd)
wineprefix=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Version)
deb=$dist/tavimor_${version}_amd64.deb
zip=$dist/tavimor-${version}-windows-x64.zip
source_archive=$dist/tavimor-${version}.tar.gz
app_id=org.example.tavimor

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=()
# check WHAT COMMAND...: passes when COMMAND succeeds.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what" >&2
    failed+=("$what")
  fi
}

for package in "$deb" "$zip" "$source_archive"; do
  [ -f "$package" ] || { echo "FAIL: no $package (run make dist)" >&2; exit 1; }
  echo "$(basename "$package"): $(stat -c %s "$package") bytes"
done

sums_hold() {
  (cd "$dist" &&
    [ "$(awk '{print $2}' SHA256SUMS | LC_ALL=C sort)" = \
      "$(printf '%s\n' "$(basename "$deb")" "$(basename "$zip")" "$(basename "$source_archive")" | LC_ALL=C sort)" ] &&
    sha256sum --quiet -c SHA256SUMS)
}
check "SHA256SUMS lists the three packages, and their sums hold" sums_hold

# A log whose names and messages hold Shift-JIS bytes, 0x5C among them,
# which must come through untouched, and what the default options make
# of it.
make_log() {
  mkdir -p "$1"
  {
    printf '[10:00] <Party>  \x83\x5c\x83\x93(1)\r\nhi \x95\x5c\r\n'
    printf '[10:01] <Public> Bob(2)\r\n(afk)\r\n'
    printf 'noise\r\n[10:02] <Public> Carol\r\nyo\r\n'
  } > "$1/chat.txt"
}
printf '\x83\x5c\x83\x93:hi \x95\x5c\r\nBob:(afk)\r\nCarol:yo\r\n' > "$scratch/expected.log"

# --- The Debian package -----------------------------------------------

# Warnings fail too: they stand for faults a user meets (a folder only root
# may read, a desktop entry starting a program that is not there).
lintian_passes() {
  local status=0
  lintian --display-info --fail-on error,warning "$deb" > "$scratch/lintian.txt" 2>&1 || status=$?
  sed 's/^/  lintian: /' "$scratch/lintian.txt"
  return $status
}
check "lintian: no error or warning" lintian_passes

check "the package's version is the changelog's ($version)" \
  test "$(dpkg-deb -f "$deb" Version)" = "$version"

# Reproducible packages carry one time, the newest changelog entry's, as
# dpkg reads it: every archive member and entry of both.
release_time=$(TZ=UTC0 date -d "@$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Timestamp)" '+%Y-%m-%d %H:%M:%S')
dated_by_the_changelog() {
  local times
  times=$({
    TZ=UTC0 ar tv "$deb" | awk '{print $4, $5, $6, $7}' | while read -r month day clock year; do
      TZ=UTC0 date -d "$month $day $year $clock" '+%Y-%m-%d %H:%M:00'
    done
    for member in control.tar.gz data.tar.gz; do
      ar p "$deb" "$member" | tar -tvz --full-time --utc | awk '{print $4, $5}'
    done
    tar -tvzf "$source_archive" --full-time --utc | awk '{print $4, $5}'
    TZ=UTC0 zipinfo -T "$zip" | awk '/^[-d]/ {print $7}' |
      sed -E 's/^([0-9]{4})([0-9]{2})([0-9]{2})\.([0-9]{2})([0-9]{2})([0-9]{2})$/\1-\2-\3 \4:\5:\6/'
  } | sort -u)
  echo "  times in the packages: $(tr '\n' ' ' <<< "$times")"
  # ar keeps minutes only.
  [ "$times" = "$(printf '%s\n' "${release_time%:*}:00" "$release_time" | sort -u)" ]
}
check "every member and entry of the packages is dated $release_time UTC" dated_by_the_changelog

# Read off the programs: the Qt widgets, C++ and C libraries, with versions.
computed_depends() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "  Depends: $depends"
  [[ $depends == *"libqt6widgets6 (>="* && $depends == *"libstdc++6 (>="* && $depends == *"libc6 (>="* ]]
}
check "dependencies computed from the programs" computed_depends
# And they can be met: apt would install the package here, where it was
# built (a simulation; nothing is installed).
apt_meets_them() {
  apt-get install -s --no-install-recommends "$deb" > /dev/null
}
check "apt can meet the dependencies" apt_meets_them
# The window needs a Qt platform plugin, which no program links and which
# Qt's own packages only recommend: it must be among what apt resolves
# without recommends, the way minimal systems install.
resolves_a_platform_plugin() {
  local resolved
  [[ $(dpkg-deb -f "$deb" Depends) == *qt6-qpa-plugins* ]] || return 1
  [[ $(dpkg-deb -f "$deb" Depends) == *qt6-wayland* ]] || return 1
  resolved=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
      --no-breaks --no-replaces --no-enhances --no-pre-depends \
      $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/|[^,]*//g; s/,/ /g') |
    grep -v '^ ' | sort -u)
  echo "  resolved without recommends: $(wc -l <<< "$resolved") packages"
  grep -qx qt6-qpa-plugins <<< "$resolved" && grep -qx qt6-wayland <<< "$resolved" \
    && grep -qx libqt6gui6 <<< "$resolved"
}
check "the dependencies without recommends bring the X and Wayland platform plugins" resolves_a_platform_plugin

# The fonts recommended are those with which the window has been seen
# whole: each alternative is a font that the font tests try (tests/main/fonts-lib.sh), and no
# virtual package lets an untried font satisfy the recommendation.
recommends_tried_fonts() {
  local font
  for font in $(dpkg-deb -f "$deb" Recommends | sed 's/([^)]*)//g; s/[|,]/ /g'); do
    grep -q "^    \"$font|" "$root/tests/main/fonts-lib.sh" || { echo "  untried: $font"; return 1; }
  done
}
check "the recommended fonts are those the window was tried with" recommends_tried_fonts

dpkg-deb -x "$deb" "$scratch/deb"
usr=$scratch/deb/usr
holds_exactly() {
  (cd "$scratch/deb" && find . ! -type d | sort) > "$scratch/files.txt"
  diff -u - "$scratch/files.txt" <<EOT
./usr/bin/tavimor
./usr/bin/tavimor-convert
./usr/share/applications/$app_id.desktop
./usr/share/doc/tavimor/changelog.gz
./usr/share/doc/tavimor/copyright
./usr/share/icons/hicolor/128x128/apps/tavimor.png
./usr/share/icons/hicolor/16x16/apps/tavimor.png
./usr/share/icons/hicolor/24x24/apps/tavimor.png
./usr/share/icons/hicolor/256x256/apps/tavimor.png
./usr/share/icons/hicolor/32x32/apps/tavimor.png
./usr/share/icons/hicolor/48x48/apps/tavimor.png
./usr/share/icons/hicolor/64x64/apps/tavimor.png
./usr/share/icons/hicolor/scalable/apps/tavimor.svg
./usr/share/locale/ja/LC_MESSAGES/tavimor.mo
./usr/share/man/ja/man1/tavimor-convert.1.gz
./usr/share/man/ja/man1/tavimor.1.gz
./usr/share/man/man1/tavimor-convert.1.gz
./usr/share/man/man1/tavimor.1.gz
./usr/share/metainfo/$app_id.metainfo.xml
EOT
}
check "the package holds exactly its files" holds_exactly

# Installed-Size as dpkg-gencontrol reckons it, from what the files hold
# (a file or link ceil(size / 1024), any other entry 1), not from the
# blocks they took on the file system the package was built on.
installed_size_from_the_files() {
  local reckoned
  reckoned=$(find "$scratch/deb" -printf '%y %s\n' |
    awk '$1 == "f" || $1 == "l" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib }')
  echo "  Installed-Size: $(dpkg-deb -f "$deb" Installed-Size), reckoned from the files: $reckoned"
  [ "$(dpkg-deb -f "$deb" Installed-Size)" = "$reckoned" ]
}
check "Installed-Size is reckoned from the files' sizes" installed_size_from_the_files

# desktop-file-validate prints hints as well as errors: silence is a pass.
says_nothing() {
  local said
  said=$("$@" 2>&1) || { echo "$said" >&2; return 1; }
  [ -z "$said" ] || { echo "$said" >&2; return 1; }
}
check "desktop-file-validate: nothing to say" says_nothing desktop-file-validate "$usr/share/applications/$app_id.desktop"
check "the desktop entry's categories" \
  grep -qx 'Categories=Utility;TextTools;' "$usr/share/applications/$app_id.desktop"
# The window takes logs only from a drag.
check "the AppStream metadata requires a pointing device" \
  grep -Pzq '<requires>\s*<control>pointing</control>\s*</requires>' "$usr/share/metainfo/$app_id.metainfo.xml"
check "appstreamcli validate" appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"
# The metadata, the desktop entry and the icons together, as a software
# centre reads them.
check "appstreamcli validate-tree" appstreamcli validate-tree --no-net "$scratch/deb"
# The icon the entry names is there in every size, 64x64 among them, the
# least a software centre lists a program with.
icon_is_there() {
  local icon size
  icon=$(sed -n 's/^Icon=//p' "$usr/share/applications/$app_id.desktop")
  [ -n "$icon" ] || return 1
  for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
    file "$usr/share/icons/hicolor/$size/apps/$icon.png" | grep -q "PNG image data, ${size/x/ x }," || return 1
  done
  file "$usr/share/icons/hicolor/scalable/apps/$icon.svg" | grep -q "SVG Scalable Vector Graphics image"
}
check "the desktop entry's icon is there" icon_is_there

# renders_cleanly LOCALE HEADING PAGE: PAGE, read as UTF-8, renders under
# LOCALE without a warning, and has its first section's HEADING.
renders_cleanly() {
  LC_ALL=$1 MANWIDTH=80 man --warnings -E UTF-8 -l "$3" > "$scratch/page.txt" 2> "$scratch/page.err" || true
  cat "$scratch/page.err" >&2
  [ ! -s "$scratch/page.err" ] && grep -q "^$2\$" "$scratch/page.txt"
}
for page in tavimor.1.gz tavimor-convert.1.gz; do
  check "man page $page renders without warnings" renders_cleanly C.UTF-8 NAME "$usr/share/man/man1/$page"
  check "Japanese man page $page renders without warnings" \
    renders_cleanly ja_JP.UTF-8 名前 "$usr/share/man/ja/man1/$page"
done

finds_its_libraries() {
  ! ldd "$1" | grep 'not found' >&2
}
for program in tavimor tavimor-convert; do
  check "$program finds every library it needs" finds_its_libraries "$usr/bin/$program"
done
check "tavimor-convert --version from the package" \
  test "$("$usr/bin/tavimor-convert" --version)" = "tavimor-convert $version"
converts_on_linux() {
  local out
  make_log "$scratch/linux"
  out=$("$usr/bin/tavimor-convert" "$scratch/linux") &&
    [ "$out" = "$scratch/linux/chat.txt: コンバートが完了しました" ] &&
    cmp "$scratch/linux/chat.log" "$scratch/expected.log"
}
check "tavimor-convert from the package converts a log" converts_on_linux

# The command line answers in the user's language: the help's first line
# in each, and the locale each is asked under (LANGUAGE unset, as gettext
# would let it override the locale).
english_usage='Usage: tavimor-convert [--party-and-public | --party-only | --public-only]'
japanese_usage='使い方: tavimor-convert [--party-and-public | --party-only | --public-only]'
# usage_under LOCALE EXPECTED COMMAND...: whether COMMAND --help, run under
# LOCALE (which scripts/wine-run passes on to Wine), opens with EXPECTED.
usage_under() {
  local locale=$1 expected=$2 said
  shift 2
  said=$(env -u LANGUAGE LC_ALL="$locale" TAVIMOR_WINE_LOCALE="$locale" "$@" --help | tr -d '\r' | sed -n 1p)
  echo "  under $locale: $said"
  [ "$said" = "$expected" ]
}
# From the scratch extraction: the program finds the catalogue the
# package installs beside it, wherever the package is unpacked.
check "tavimor-convert from the package speaks Japanese under ja_JP.UTF-8" \
  usage_under ja_JP.UTF-8 "$japanese_usage" "$usr/bin/tavimor-convert"
check "tavimor-convert from the package speaks English under C.UTF-8" \
  usage_under C.UTF-8 "$english_usage" "$usr/bin/tavimor-convert"

# --- The Windows zip --------------------------------------------------

zip_folder=$(basename "$zip" .zip)
zip_holds_exactly() {
  cmake -E tar tf "$zip" | sort |
    diff -u - <(printf '%s\n' "$zip_folder"/{README.txt,tavimor-convert.exe,tavimor.exe})
}
check "the zip holds exactly the three files, in one folder named like it" zip_holds_exactly
# In the order of their names, not in the one a folder of the build
# machine happened to list them in.
zip_sorted() {
  local members
  members=$(cmake -E tar tf "$zip")
  [ "$members" = "$(LC_ALL=C sort <<< "$members")" ]
}
check "the zip's members are sorted by name" zip_sorted

mkdir "$scratch/unzipped"
(cd "$scratch/unzipped" && cmake -E tar xf "$zip")
win=$scratch/unzipped/$zip_folder

# For Notepad: a byte order mark, then UTF-8 with CRLF line ends.
readme_for_notepad() {
  local readme=$win/README.txt
  [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
    [ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] &&
    iconv -f UTF-8 -t UTF-8 "$readme" > /dev/null &&
    head -n 1 "$readme" | grep -q "Tavimor $version "
}
check "README.txt is UTF-8 with a byte order mark and CRLF, and names the version" readme_for_notepad

# Only system DLLs, so the programs run wherever they are unpacked.
needs_system_dlls_only() {
  local dlls
  dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p') && [ -n "$dlls" ] || return 1
  ! grep -vix -e kernel32.dll -e advapi32.dll -e msvcrt.dll -e user32.dll -e gdi32.dll -e shell32.dll -e comctl32.dll <<< "$dlls" >&2
}
for program in tavimor.exe tavimor-convert.exe; do
  check "$program needs no DLL that Windows does not ship" needs_system_dlls_only "$win/$program"
done

version_resource_says() {
  local field
  for field in FileVersion ProductVersion; do
    [ "$(strings -el -n 2 "$1" | grep -A1 -x "$field" | sed -n 2p)" = "$version" ] || return 1
  done
}
for program in tavimor.exe tavimor-convert.exe; do
  check "$program's version resource says $version" version_resource_says "$win/$program"
done

wine_run() { "$root/scripts/wine-run" "$wineprefix" "$@"; }
# A new prefix announces itself; made here, it stays out of the results.
wine_run cmd /c exit > /dev/null 2>&1 || true
check "tavimor-convert.exe --version under Wine" \
  test "$(wine_run "$win/tavimor-convert.exe" --version | tr -d '\r')" = "tavimor-convert $version"
converts_under_wine() {
  make_log "$scratch/wine"
  wine_run "$win/tavimor-convert.exe" "Z:${scratch//\//\\}\\wine" > /dev/null &&
    cmp "$scratch/wine/chat.log" "$scratch/expected.log"
}
check "tavimor-convert.exe from the zip converts a log under Wine" converts_under_wine
# Wine's interface language follows the locale it starts in, as a
# Windows user's does the language they chose.
check "tavimor-convert.exe from the zip speaks Japanese under Wine in ja_JP.UTF-8" \
  usage_under ja_JP.UTF-8 "$japanese_usage" "$root/scripts/wine-run" "$wineprefix" "$win/tavimor-convert.exe"
check "tavimor-convert.exe from the zip speaks English under Wine in C.UTF-8" \
  usage_under C.UTF-8 "$english_usage" "$root/scripts/wine-run" "$wineprefix" "$win/tavimor-convert.exe"

# --- The source archive ------------------------------------------------

# What git holds at HEAD, in one folder named like the archive, sorted,
# owned by root, and a gzip that records no name and no time.
source_listing=$(tar -tvzf "$source_archive" --numeric-owner)
source_names=$(tar -tzf "$source_archive")
# (tar writes a folder's name with a slash, which it was not sorted with.)
check "the source archive's entries are sorted by name" \
  test "$(sed 's|/$||' <<< "$source_names")" = "$(sed 's|/$||' <<< "$source_names" | LC_ALL=C sort)"
check "the source archive's entries are owned by 0:0" \
  test -z "$(awk '$2 != "0/0"' <<< "$source_listing")"
check "the source archive's gzip header has no name and no time" \
  test "$(head -c 8 "$source_archive" | od -An -tx1 | tr -d ' \n')" = 1f8b080000000000
if git -C "$root" rev-parse --verify -q HEAD > /dev/null; then
  holds_what_git_holds() {
    git -C "$root" ls-tree -r --name-only HEAD | sed "s|^|tavimor-$version/|" | LC_ALL=C sort |
      diff -u - <(grep -v '/$' <<< "$source_names")
  }
  check "the source archive holds the files of HEAD" holds_what_git_holds
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "${#failed[@]} package checks failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "all package checks passed"
