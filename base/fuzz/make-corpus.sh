#!/bin/sh
# Makes the seed corpora of the base fuzz targets in the folder given: png/ and zip/ from
# the seed program (libpng and zlib), lng/ here: language files in code page 1252 and in
# UTF-16LE with its mark, with every kind of line the parser knows.
#   make-corpus.sh OUTPUT-FOLDER SEED-PROGRAM
set -eu
out=${1:?usage: make-corpus.sh OUTPUT-FOLDER SEED-PROGRAM}
seeds=${2:?usage: make-corpus.sh OUTPUT-FOLDER SEED-PROGRAM}
rm -rf "$out"
mkdir -p "$out/lng"
"$seeds" "$out"

printf 'Hello Good day\r\nGreeting= Hi there\r\n// a comment\r\nTitle\r\n\r\nMain menu\r\nkey=value next\nCaf\351 cr\350me\rLast' \
  >"$out/lng/cp1252.lng"
# UTF-16LE: the mark, then "Ok Fertig", CRLF, "Menu= Men\u00fc", LF, "// x", CR, "Alone".
printf '\377\376O\000k\000 \000F\000e\000r\000t\000i\000g\000\r\000\n\000M\000e\000n\000u\000=\000 \000M\000e\000n\000\374\000\n\000/\000/\000 \000x\000\r\000A\000l\000o\000n\000e\000' \
  >"$out/lng/utf16.lng"
