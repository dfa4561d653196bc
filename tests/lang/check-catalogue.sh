#!/bin/sh
# check-catalogue.sh MSGCMP MSGATTRIB PO POT: whether the catalogue PO
# translates exactly the texts of the template POT that the build made
# from the code.
set -u
msgcmp=$1
msgattrib=$2
po=$3
pot=$4
status=0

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
exit $status
