#!/usr/bin/env bash
# Remakes the update target's seeds from the in-place seeds, converted by
# qpdf into the layouts the general reader takes, and one file from
# Ghostscript: fuzz/make-update-seeds.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/seeds"
"$build/make-fixture" seeds "$work/seeds"
variants=(
  "plain:"
  "objstm:--object-streams=generate"
  "qdf:--qdf"
  "qdfobjstm:--qdf --object-streams=generate"
  "linear:--linearize"
  "aes256:--encrypt '' owner 256 --"
  "aes128:--encrypt '' owner 128 --use-aes=y --"
  "rc4-128:--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --"
  "rc4-40:--allow-weak-crypto --encrypt '' owner 40 --"
  "noassemble:--encrypt '' owner 256 --assemble=n --"
)
for seed in "$work/seeds"/*; do
  name=$(basename "$seed")
  head -c 3 "$seed" > "$work/settings"
  tail -c +4 "$seed" > "$work/in.pdf"
  for variant in "${variants[@]}"; do
    label=${variant%%:*}
    args=${variant#*:}
    if [ "$label" = plain ]; then
      cp "$work/in.pdf" "$work/out.pdf"
    else
      eval qpdf $args "$work/in.pdf" "$work/out.pdf" >/dev/null 2>&1 || [ $? -eq 3 ] || continue
    fi
    [ "$(stat -c %s "$work/out.pdf")" -le 8189 ] || continue
    cat "$work/settings" "$work/out.pdf" > "$out/$name-$label"
  done
done
cat > "$work/marks.ps" <<'PS'
[ /Title (Intro) /Count 2 /Page 1 /OUT pdfmark
[ /Title (Scope) /Page 1 /OUT pdfmark
[ /Title (Terms) /Page 1 /OUT pdfmark
[ /Title <FEFF0041> /Page 1 /OUT pdfmark
showpage
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dCompressPages=false -o "$work/gs.pdf" "$work/marks.ps"
printf '\0\0\0' | cat - "$work/gs.pdf" > "$out/ghostscript"
