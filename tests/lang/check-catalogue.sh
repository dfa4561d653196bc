#!/bin/sh
# check-catalogue.sh GETTEXT_BIN PO POT: whether the catalogue PO
# translates exactly the texts of the template POT that the build made
# from the code, keeping their placeholders. GETTEXT_BIN is the folder of
# msgcmp, msgattrib, msgmerge and msgfmt.
set -u
bin=$1
po=$2
pot=$3
msgcmp=$bin/msgcmp
msgattrib=$bin/msgattrib
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Every text of the code has a translation, neither empty nor fuzzy.
if ! "$msgcmp" --no-fuzzy-matching "$po" "$pot"; then
  echo "FAIL: texts of the code that $po does not translate (above)" >&2
  status=1
fi
# Every translation is of a text the code still has.
if ! "$msgcmp" --no-fuzzy-matching --use-untranslated --use-fuzzy "$pot" "$po"; then
  echo "FAIL: translations in $po of texts the code no longer has (above)" >&2
  status=1
fi
# No obsolete entries (#~) kept behind.
obsolete=$("$msgattrib" --only-obsolete "$po") || status=1
if [ -n "$obsolete" ]; then
  printf '%s\n' "$obsolete" >&2
  echo "FAIL: obsolete entries in $po" >&2
  status=1
fi
# Every translation keeps the placeholders of its text, judged by the
# code's own marks (xgettext marks each text with a %s as a format), not
# only by those in PO, which a hand-added entry may lack: merged into the
# template, a translation whose placeholders differ turns fuzzy.
merged=$scratch/merged.po
if ! "$bin/msgmerge" --quiet --no-fuzzy-matching --output-file="$merged" "$po" "$pot" ||
   ! "$bin/msgfmt" --check --output-file=/dev/null "$merged" ||
   [ -n "$("$msgattrib" --only-fuzzy --no-obsolete "$merged")" ]; then
  "$msgattrib" --only-fuzzy --no-obsolete "$merged" >&2
  echo "FAIL: translations in $po that lose or add a placeholder (above)" >&2
  status=1
fi
exit $status
