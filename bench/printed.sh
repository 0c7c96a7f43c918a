#!/usr/bin/env bash
# Times `number-bookmarks --as-printed -o OUT IN` beside `pdftotext IN /dev/null`
# (the whole document's text) and beside the tool without --as-printed, on two
# documents Ghostscript makes: a book of 1,000 pages with 500 bookmarks on 300
# of them, and a report of 100 pages with a bookmark on each. One run of each
# command, the whole process, median of 3. Prints the ratios and the time per
# page read. Nothing is asserted.
# NB_BUILD=DIR takes the tool and its helper from another build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
build=${NB_BUILD:-$root/build-bench}
if [ -z "${NB_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j4 --target number-bookmarks number-bookmarks-page-text >/dev/null
fi
tool=$build/number-bookmarks
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fonts: Ghostscript's own, which it embeds as writers of today do.
# NB_FONTS=base14 takes Helvetica and Times, left unembedded: then poppler,
# asked for the words' fonts, looks up a system font for each on every page.
bold=NimbusSans-Bold roman=NimbusRoman-Regular
if [ "${NB_FONTS:-}" = base14 ]; then bold=Helvetica-Bold roman=Times-Roman; fi

# A PostScript program of PAGES pages, each with body text, with a chapter
# heading and its bookmark on each of the HEADED pages spread evenly, and a
# section below it on the first SECTIONS of them.
make_doc() {
  local pages=$1 headed=$2 sections=$3 out=$4
  awk -v pages="$pages" -v headed="$headed" -v sections="$sections" -v bold="$bold" \
    -v roman="$roman" 'BEGIN {
    print "%!PS"
    print "/H { /" bold " findfont 16 scalefont setfont } def"
    print "/B { /" roman " findfont 10 scalefont setfont } def"
    print "/line { 72 exch moveto (The body text of this page runs on in plain words, line after line.) show } def"
    print "/body { B 0 1 17 { 14 mul dup 100 add line 440 add line } for } def"
    k = 0
    for (p = 0; p < pages; ++p) {
      heading = k < headed && int(k * pages / headed) == p
      if (heading) {
        ++k
        printf "[ /Title (Chapter Title %d) /Page %d /View [/XYZ 72 740 null] /OUT pdfmark\n", k, p + 1
        printf "H 72 720 moveto (%d Chapter Title %d) show\n", k, k
        if (k <= sections) {
          printf "[ /Title (Section Title %d) /Page %d /View [/XYZ 72 420 null] /OUT pdfmark\n", k, p + 1
          printf "H 72 400 moveto (%d.1 Section Title %d) show\n", k, k
        }
      }
      print "body showpage"
    }
  }' > "$work/doc.ps"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o "$out" "$work/doc.ps"
}

# Microseconds of one run of the command in $@.
measure() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "cores: $(nproc); runs per figure: $runs (median); fonts: $bold, $roman"
printf '%-8s %6s %6s %11s %12s %11s %11s %13s %14s\n' doc pages read printed_s pdftotext_s plain_s \
  x_pdftotext x_plain ms_per_page_read
for row in "book 1000 300 200" "report 100 100 0"; do
  set -- $row
  name=$1 pages=$2 headed=$3 sections=$4
  pdf=$work/$name.pdf
  make_doc "$pages" "$headed" "$sections" "$pdf"
  cat "$pdf" > /dev/null
  : > "$work/printed"; : > "$work/text"; : > "$work/plain"
  for _ in $(seq "$runs"); do
    rm -f "$work/out.pdf"
    measure "$tool" --as-printed -o "$work/out.pdf" "$pdf" >> "$work/printed"
    measure pdftotext "$pdf" /dev/null >> "$work/text"
    rm -f "$work/out.pdf"
    measure "$tool" -o "$work/out.pdf" "$pdf" >> "$work/plain"
  done
  printed_us=$(median < "$work/printed")
  text_us=$(median < "$work/text")
  plain_us=$(median < "$work/plain")
  awk -v n="$name" -v p="$pages" -v r="$headed" -v a="$printed_us" -v t="$text_us" -v b="$plain_us" \
    'BEGIN { printf "%-8s %6d %6d %11.3f %12.3f %11.3f %11.2f %13.1f %14.3f\n", n, p, r,
             a / 1e6, t / 1e6, b / 1e6, a / t, a / b, (a - b) / 1e3 / r }'
done
"$tool" --as-printed -o "$work/out.pdf" "$work/book.pdf"
