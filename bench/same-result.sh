#!/usr/bin/env bash
# Numbers each input on the lean path and on the library's path and checks
# that the two outputs read back the same: the same outline in qpdf
# (--json, outlines) and in MuPDF (mutool show outline), and the same
# qpdf --check status. Nothing is asserted: it prints a line for every
# difference and counts at the end.
#   bench/same-result.sh PATH...
# A PATH is a file or a folder of files. Files named *.pdf are numbered as
# they are and converted by qpdf into other layouts first (object streams,
# none, linearized, qdf, AES-256 and RC4-128 with an empty user password);
# other files are fuzz inputs, whose first three bytes pick the settings as
# the fuzz targets read them.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-same
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target update-driver >/dev/null
driver=$build/update-driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

layouts=("" "--object-streams=generate" "--object-streams=disable --compress-streams=n"
         "--linearize --object-streams=generate" "--qdf"
         "--encrypt '' owner 256 --" "--encrypt '' owner 128 --use-aes=n --")
inputs=0 accepted=0 same=0 refused=0 differ=0

# The readers' views; each reader gets 20 s and 2 GiB (qpdf's JSON of an
# outline with a cycle never ends).
outline_views() {
  local pdf=$1
  ( ulimit -v 2097152; timeout 20 qpdf --json --json-key=outlines "$pdf" 2>/dev/null )
  ( ulimit -v 2097152; timeout 20 mutool show "$pdf" outline 2>/dev/null )
  ( ulimit -v 2097152; timeout 20 qpdf --check "$pdf" >/dev/null 2>&1 )
  echo "check $?"
}

# Numbers $1 both ways with the settings in $2...; counts and reports.
compare_one() {
  local in=$1 what=$2
  shift 2
  inputs=$((inputs + 1))
  timeout 60 "$driver" "$@" --lean "$in" "$work/lean.pdf" >/dev/null 2>&1
  local lean=$?
  [ "$lean" -eq 0 ] || return 0
  accepted=$((accepted + 1))
  if ! timeout 60 "$driver" "$@" --general "$in" "$work/general.pdf" >/dev/null 2>&1; then
    refused=$((refused + 1))
    echo "the library's path refuses what the lean path numbers: $what"
    return 0
  fi
  if [ "$(outline_views "$work/lean.pdf")" = "$(outline_views "$work/general.pdf")" ]; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "read otherwise: $what"
  fi
}

fuzz_input() {
  local file=$1
  local bytes
  bytes=($(head -c 3 "$file" | od -An -tu1))
  [ ${#bytes[@]} -eq 3 ] || return 0
  local args=()
  (( bytes[0] & 1 )) && args+=(--close)
  local skip=$(( bytes[1] > 127 ? bytes[1] - 256 : bytes[1] ))
  local last=$(( bytes[2] % 32 == 0 ? 9999 : bytes[2] % 32 ))
  args+=(--skip "$skip" --last "$last")
  tail -c +4 "$file" > "$work/in.pdf"
  compare_one "$work/in.pdf" "$file" "${args[@]}"
}

pdf_input() {
  local file=$1
  for layout in "${layouts[@]}"; do
    if [ -z "$layout" ]; then
      cp "$file" "$work/in.pdf"
    else
      eval "timeout 60 qpdf $layout '$file' '$work/in.pdf'" >/dev/null 2>&1
      [ $? -le 3 ] && [ -s "$work/in.pdf" ] || continue
    fi
    compare_one "$work/in.pdf" "$file (qpdf $layout)" --skip 1
    compare_one "$work/in.pdf" "$file (qpdf $layout, closed)" --close
    rm -f "$work/in.pdf"
  done
}

for path in "$@"; do
  while IFS= read -r -d '' file; do
    case "$file" in
      *.pdf|*.PDF) pdf_input "$file" ;;
      *) fuzz_input "$file" ;;
    esac
  done < <(find "$path" -type f -print0 | sort -z)
done
echo "inputs $inputs: lean path accepted $accepted; read the same $same; read otherwise $differ;" \
     "the library refuses $refused"
