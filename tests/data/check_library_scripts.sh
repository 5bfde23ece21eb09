#!/bin/sh
# Runs every script of the shipped animation library in the anim tool:
#  - each runs 2000 updates with nothing reported on standard error
#    (unknown commands, a damaged library, a step that used up its budget;
#    names are not checked here, since a script run by itself lacks the
#    objects and variables its screen gives it);
#  - the pop-up entrance and exit and every screen transition end by
#    themselves within 60 updates (0.6 s) when they have their objects
#    ("menu", and "screenshot" for transitions), and all but the pop-up exit
#    leave "menu" standing: shown, opaque and at its own size.
# Usage: check_library_scripts.sh TOOL SOURCE_DIR WORK_DIR
set -u
tool=$1
source=$2
work=$3
mkdir -p "$work"
cd "$source" || exit 1
failed=0

files="animations.xml $(sed -n 's/.*<include file="\([^"]*\)".*/\1/p' data/properties/animations.xml)"
scripts=$(for f in $files; do sed -n 's/.*<animation name="\([^"]*\)".*/\1/p' "data/properties/$f"; done | sort -u)
[ -n "$scripts" ] || { echo "no scripts found"; exit 1; }

for s in $scripts; do
  err=$work/run_$s.err
  "$tool" anim "$s" --data data --ticks 2000 --only-commands >/dev/null 2>"$err"
  code=$?
  if [ $code -ne 0 ] || [ -s "$err" ]; then
    echo "$s: exit code $code, reported:"; cat "$err"; failed=1
  fi
done

# name, whether "menu" must stand at the end
for entry in popup_intro:stands popup_outro:goes transition:stands map_transition:stands \
             map_to_select_transition:stands puzzle_select_transition:stands mainmenu_transition:stands; do
  s=${entry%%:*}
  lib=$work/stage_$s.xml
  cat >"$lib" <<EOF
<animations>
  <animation name="stage_$s">
    <add image="TitleBackground" x="0" y="0" id="screenshot"/>
    <add image="Dialog" x="232" y="104" id="menu"/>
    <call animation="$s"/>
  </animation>
</animations>
EOF
  out=$work/stage_$s.out
  "$tool" anim "stage_$s" --data data --library "$lib" --ticks 120 --objects >"$out" 2>"$work/stage_$s.err"
  end=$(sed -n 's/^\([0-9]*\) finished$/\1/p' "$out")
  if [ -z "$end" ] || [ "$end" -gt 60 ]; then
    echo "$s: does not end within 60 updates (finished at '${end}')"; cat "$out"; failed=1
  fi
  if [ "${entry#*:}" = stands ] &&
     ! grep -q '^object menu x=232 y=104 angle=0 scale_x=1 scale_y=1 opacity=1 alpha=1 .* visible=1' "$out"; then
    echo "$s: leaves the menu hidden, faded, moved or scaled:"; grep '^object menu' "$out"; failed=1
  fi
done
exit $failed
