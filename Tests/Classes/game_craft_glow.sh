#!/usr/bin/env bash
# The ring round the craft lights with the music's low band: clear at the
# start, before the music is heard, then tinted, and not the same from one
# screenshot to the next while the music plays (the craft waits for the
# countdown, so nothing else moves there):
#   game_craft_glow.sh PLAYER BUNDLE PNG_PROBE OUT
set -u
player="$1"; bundle="$2"; probe="$3"; out="$4"
rm -rf "$out" "${XDG_DATA_HOME:?}"
mkdir -p "$out"
timeout 120 "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 640x360 --frames 100 -courseWorld 4 -courseLevel 1 -courseMode 2 \
  --screenshot-dir "$out" --screenshot-frames 10,60,66,72,78,84,90 > "$out/run.log" 2>&1 || { cat "$out/run.log"; echo "the player failed"; exit 1; }
# Left of the craft, on the ring (the craft stands at the screen's middle).
ring() { "$probe" --at "$out/frame-000$1.png" 304,162 | awk '{print $2}'; }
start=$(ring 10)
echo "frame 10: $start"
[ "$start" = "47,59,43,255" ] || { echo "the ring is not clear before the music"; exit 1; }
seen=""
for frame in 60 66 72 78 84 90; do
  colour=$(ring $frame)
  echo "frame $frame: $colour"
  IFS=, read -r r g b _ <<< "$colour"
  [ "$g" -gt 90 ] && [ "$b" -gt 90 ] || { echo "the ring is not lit at frame $frame"; exit 1; }
  seen="$seen $colour"
done
distinct=$(echo $seen | tr ' ' '\n' | sort -u | wc -l)
[ "$distinct" -ge 3 ] || { echo "the ring does not follow the music ($distinct colours)"; exit 1; }
exit 0
