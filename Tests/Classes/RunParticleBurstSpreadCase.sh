#!/usr/bin/env bash
# A death burst of a mesh-shaped sub-emitter spreads over its mesh:
#   RunParticleBurstSpreadCase.sh PLAYER CONTENT_TOOL PNG_PROBE OUT CONTENT...
# Builds the content folders given, runs 61 frames headless at 256x256 and
# takes a screenshot at frame 60, when the first burst's particles rest on
# the mesh's vertices around the centre. Each of the four bands left, right,
# above and below the centre must hold some of them (a mean luma of at least
# 2 of 255): a burst on one point leaves them black.
set -u
player="$1"; tool="$2"; probe="$3"; out="$4"; shift 4
rm -rf "$out"; mkdir -p "$out"
"$tool" --out "$out/bundle" "$@" > "$out/content.log" 2>&1 || { cat "$out/content.log"; exit 1; }
XDG_DATA_HOME="$out/data" "$player" --bundle "$out/bundle" --headless --fixed-dt 0.02 --size 256x256 --frames 61 \
  --screenshot-dir "$out/shots" --screenshot-frames 60 > "$out/run.log" 2>&1
code=$?
[ "$code" -eq 0 ] || { cat "$out/run.log"; echo "the player exited $code"; exit 1; }
if grep -E "[^_]error[: ]|Error:|[Ee]xception|[Ww]arning|[Ff]ailed|GL error" "$out/run.log" > /dev/null; then
  cat "$out/run.log"; echo "the run logged an error or a warning"; exit 1
fi
shot="$out/shots/frame-00060.png"
[ -f "$shot" ] || { cat "$out/run.log"; echo "no screenshot at frame 60"; exit 1; }
for region in 30,90,100,166 156,90,226,166 90,30,166,100 90,156,166,226; do
  stats=$("$probe" --stats "$shot" "$region") || { echo "$stats"; exit 1; }
  luma=$(echo "$stats" | sed -n 's/.* luma \([0-9.]*\) .*/\1/p')
  awk -v l="$luma" 'BEGIN { exit !(l >= 2.0) }' || { echo "band $region holds no burst particles: $stats ($shot)"; exit 1; }
done
echo "the burst spreads over its mesh"
