#!/usr/bin/env bash
# quva --export and --print on a graph-sheet file: the toy sheet "Toy"
# (letter, margins 0) with a red box, made by the sheet probe.
#
# Each check is a block: a function check_NAME, listed in blocks after it.
# A block runs in a directory of its own holding redbox.qvg, with an empty
# temporary directory $tmp as QUVA_TEMP_DIR; it calls the helpers below and
# says what went wrong with failed.
set -u
quva=$(realpath "$1")
sheetplay=$(realpath "$2")
export QT_QPA_PLATFORM=offscreen
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
chmod 755 "$root"
cd "$root" || exit 2
"$sheetplay" --editor -e 'new Box B; set B 1302 {1, 1}; set B 1381 {2, 1}; set B 1142 Red; set B 1044 Transparent; saveas redbox.qvg' >/dev/null 2>probe.err ||
  { echo "FAIL: the sheet probe made no redbox.qvg:"; cat probe.err; exit 1; }

fail=0
block=
blocks=()
failed() { echo "FAIL $block: $*"; fail=1; }

# X ARGS...: quva --export redbox.qvg ARGS...; Q ARGS...: quva ARGS... .
# Both leave the exit status in $status, the output in out and err.
X() { Q --export redbox.qvg "$@"; }
Q() { "${runner[@]}" "$quva" "$@" >out 2>err; status=$?; }
runner=()
# as_user CALL...: the call with runs that a directory's mode stops, which
# stops no one as root: there they run as nobody, who then owns the block's
# directory.
as_user() {
  if [ "$(id -u)" != 0 ]; then
    "$@"
    return
  fi
  mkdir -p "$tmp.run" && chmod 700 "$tmp.run" && chown -R 65534:65534 . "$tmp.run"
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups env "XDG_RUNTIME_DIR=$tmp.run")
  "$@"
  runner=()
}
# expect_status N: the last run's exit status.
expect_status() { [ "$status" = "$1" ] || failed "status $status, not $1; stderr: $(cat err)"; }
# expect_text WHAT ACTUAL WANTED: exactly the text.
expect_text() { [ "$2" = "$3" ] || failed "$1 is [$2], not [$3]"; }
# expect_match WHAT ACTUAL REGEX: an extended regular expression matches.
expect_match() { grep -qE -- "$3" <<<"$2" || failed "$1 [$2] does not match [$3]"; }
# expect_only FILE...: the block's directory holds those files and no others.
expect_only() {
  local have want
  have=$(ls -A | grep -vxE 'out|err|redbox\.qvg' | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | grep -v '^$' | sort | tr '\n' ' ')
  [ "$have" = "$want" ] || failed "files [$have], not [$want]"
}
expect_empty_temp() { [ -z "$(ls -A "$tmp")" ] || failed "left in the temporary directory: $(ls -A "$tmp")"; }

# ---------------------------------------------------------------- the blocks

check_unknown_extension() {
  X g.xyz
  expect_status 1
  expect_text stdout "$(cat out)" 'The graphic export format for the graphsheet "Toy" cannot be determined from the information specified. The format must be specified explicitly, or it must be specified in the file extension, and it must match one of the allowable types.'
  expect_text stderr "$(cat err)" ''
  expect_only
  expect_empty_temp
}
blocks+=(check_unknown_extension)

check_not_available() {
  X out.sdw --format 15
  expect_status 1
  expect_text stderr "$(cat err)" 'redbox.qvg: warning 10246: The graphic format Ami Draw (*.SDW) is not available on this system.'
  expect_only
  expect_empty_temp
}
blocks+=(check_not_available)

check_eps_temporary_unwritable() {
  printf 'old contents\n' >g.eps
  cp g.eps before.eps
  chmod a-w "$tmp"
  as_user X g.eps
  chmod u+w "$tmp"
  expect_status 1
  expect_text stderr "$(cat err)" "quva: Can't open the temporary export file $tmp/TEMPTIFFXXXXXX.TIF. Can't continue with export."
  cmp -s g.eps before.eps || failed "g.eps changed"
  expect_only g.eps before.eps
  expect_empty_temp
}
blocks+=(check_eps_temporary_unwritable)

check_eps_plain() {
  X g5.eps --format 5
  expect_status 0
  expect_text "first line" "$(head -n 1 g5.eps)" '%!PS-Adobe-3.0 EPSF-3.0'
  grep -qx '%%BoundingBox: 0 0 612 792' g5.eps || failed "no %%BoundingBox: 0 0 612 792"
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o g.png g5.eps >gs.out 2>&1 || failed "gs: $(cat gs.out)"
  expect_text pixels "$(identify -format '%wx%h %[hex:p{144,684}] %[hex:p{300,300}]' g.png)" '612x792 FF0000 FFFFFF'
  expect_only g5.eps g.png gs.out
  expect_empty_temp
}
blocks+=(check_eps_plain)

check_eps_with_tiff() {
  X g.eps
  expect_status 0
  local info eps start length
  info=$(file -b g.eps)
  expect_match file "$info" '^DOS EPS Binary File Postscript starts at byte 30 length [0-9]+ TIFF starts at byte [0-9]+ length [0-9]+$'
  read -r eps start length < <(sed -E 's/.* length ([0-9]+) TIFF starts at byte ([0-9]+) length ([0-9]+)$/\1 \2 \3/' <<<"$info")
  [ "$start" = $((eps + 32)) ] || failed "the TIFF starts at $start, not at $((eps + 32))"
  tail -c +$((start + 1)) g.eps | head -c "$length" >preview.tif
  local tiff
  tiff=$(tiffinfo preview.tif 2>&1)
  expect_match tiffinfo "$tiff" 'Image Width: 144 Image Length: 72'
  expect_match tiffinfo "$tiff" 'Resolution: 72, 72 pixels/inch'
  tail -c +31 g.eps | head -c "$eps" | grep -aq '^showpage' || failed "the PostScript section has no showpage"
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -g612x792 -dFIXEDMEDIA -sOutputFile=w.png g.eps >gs.out 2>&1 ||
    failed "gs: $(cat gs.out)"
  expect_text pixel "$(identify -format '%[hex:p{144,684}]' w.png)" FF0000
  expect_only g.eps preview.tif w.png gs.out
  expect_empty_temp
}
blocks+=(check_eps_with_tiff)

check_eps_replaces_old_file() {
  printf 'old contents\n' >g.eps
  X g.eps --format 4
  expect_status 0
  expect_match file "$(file -b g.eps)" '^DOS EPS Binary File'
  expect_only g.eps
  expect_empty_temp
}
blocks+=(check_eps_replaces_old_file)

# Row 0 takes the row of the extension in the filter layer, whose row 4
# previews the whole page.
check_eps_through_the_filter() {
  X g.eps --format 0
  expect_status 0
  local info start length
  info=$(file -b g.eps)
  expect_match file "$info" '^DOS EPS Binary File Postscript starts at byte 30 length [0-9]+ TIFF starts at byte [0-9]+ length [0-9]+$'
  read -r start length < <(sed -E 's/.* TIFF starts at byte ([0-9]+) length ([0-9]+)$/\1 \2/' <<<"$info")
  tail -c +$((start + 1)) g.eps | head -c "$length" >preview.tif
  expect_text preview "$(identify -format '%wx%h %x %y %[hex:p{144,684}] %[hex:p{300,300}]' preview.tif)" '612x792 72 72 FF0000 FFFFFF'
  expect_only g.eps preview.tif
  expect_empty_temp
}
blocks+=(check_eps_through_the_filter)

check_unreadable_sheet() {
  Q --export nosuch.qvg g.wmf
  expect_status 1
  expect_text stderr "$(cat err)" 'nosuch.qvg: error 346: ERROR: The graph sheet file "nosuch.qvg" cannot be opened.'
  expect_only
}
blocks+=(check_unreadable_sheet)

check_usage_errors() {
  local line args message
  # ARGS | the message
  while IFS='|' read -r args message; do
    eval "Q $args"
    [ "$status" = 2 ] || failed "quva $args: status $status, not 2"
    expect_text "quva $args" "$(cat err)" "quva: $message"
  done <<'EOF'
--export|--export needs a graph-sheet file and a destination
--export redbox.qvg|--export needs a graph-sheet file and a destination
--export '' g.wmf|--export needs a graph-sheet file and a destination
--export redbox.qvg ''|--export needs a graph-sheet file and a destination
--print|--print needs a graph-sheet file
--print ''|--print needs a graph-sheet file
--export redbox.qvg g.wmf --format|--format needs an export row from 0 to 20
--export redbox.qvg g.wmf --format 21|--format needs an export row from 0 to 20
--export redbox.qvg g.wmf --format -1|--format needs an export row from 0 to 20
--export redbox.qvg g.wmf --format 4x|--format needs an export row from 0 to 20
--print redbox.qvg --copies 0|--copies needs a number from 1 to 32767
--print redbox.qvg --copies 32768|--copies needs a number from 1 to 32767
--print redbox.qvg --copies|--copies needs a number from 1 to 32767
--print redbox.qvg --output|--output needs a file
--print redbox.qvg --format 1|--format goes only with --export
--format 1 -e 'print 1'|--format goes only with --export
--export redbox.qvg g.wmf --output p.pdf|--output goes only with --print
--export redbox.qvg g.wmf --copies 2|--copies goes only with --print
--export redbox.qvg g.wmf --print redbox.qvg|--print cannot go with --export
--export redbox.qvg g.wmf -e 'print 1'|--export takes one graph-sheet file; -e cannot go with it
--print redbox.qvg x.qvs|--print takes one graph-sheet file; script files cannot go with it
--export redbox.qvg g.wmf --edit|--export takes one graph-sheet file; --edit cannot go with it
EOF
  expect_only
}
blocks+=(check_usage_errors)

check_help() {
  Q --help
  expect_status 0
  local pattern
  for pattern in '--export SHEET DEST \[--format ROW\]' '--print SHEET \[--output FILE\] \[--copies N\]' \
                 '^  --format ROW ' '^  --output FILE ' '^  --copies N '; do
    expect_match help "$(cat out)" "$pattern"
  done
}
blocks+=(check_help)

# The converters by row: each file as file, identify or xxd sees it.
check_converters() {
  X out.bmp --format 1 && expect_status 0
  expect_text bmp "$(file -b out.bmp)" 'PC bitmap, Windows 3.x format, 144 x 72 x 24, image size 31104, resolution 2834 x 2834 px/m, cbSize 31158, bits offset 54'
  X out.gif --format 7 && expect_status 0
  expect_text gif "$(file -b out.gif)" 'GIF image data, version 89a, 144 x 72'
  X out.tif --format 16 && expect_status 0
  expect_text tif "$(identify -format '%m %wx%h %x %y %[hex:p{72,36}]' out.tif)" 'TIFF 144x72 72 72 FF0000'
  X out.tga --format 17 && expect_status 0
  expect_text tga "$(file -b out.tga)" 'Targa image data - RGB 144 x 72 x 24'
  X out.wmf --format 18 && expect_status 0
  expect_text wmf "$(xxd -l 22 -p out.wmf)" d7cdc69a0000000000001b0f8d13c70100000000404a
  wmf2svg -o out.svg out.wmf >/dev/null 2>&1 || failed "wmf2svg refused out.wmf"
  X out.cgm --format 2 && expect_status 0
  expect_match cgm "$(file -b out.cgm)" '^binary Computer Graphics Metafile'
  expect_text stderr "$(cat err)" ''
  expect_only out.bmp out.gif out.tif out.tga out.wmf out.svg out.cgm
  expect_empty_temp
}
blocks+=(check_converters)

# ---------------------------------------------------------------- run them

for block in "${blocks[@]}"; do
  mkdir "$root/$block" "$root/$block.tmp"
  cp "$root/redbox.qvg" "$root/$block/"
  tmp=$root/$block.tmp
  cd "$root/$block" || exit 2
  export QUVA_TEMP_DIR=$tmp
  "$block"
  cd "$root" || exit 2
done
exit $fail
