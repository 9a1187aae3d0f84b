#!/usr/bin/env bash
# Particles on screen, replayed from their seeds:
#   RunParticleScreenshotCase.sh PLAYER CONTENT_TOOL PNG_PROBE OUT BUILTIN PARTICLES SEED_FIXTURE GOLDEN_DIR [LAST_FRAME [EXTRA_CONTENT]]
# Builds the particle scene (with EXTRA_CONTENT's objects when given), and once more with the fixture that reseeds
# its systems; runs the first twice and once pinned to one core, writing
# 256x256 screenshots at frames 30 and 60 (or at LAST_FRAME and its half). The three runs must give the same
# pixels, the reseeded run other ones, and the first run's screenshots must
# lie near the golden ones in GOLDEN_DIR (every channel within 24, all but
# 1% of the pixels), so another Mesa may round a little differently.
set -u
player="$1"; tool="$2"; probe="$3"; out="$4"; builtin="$5"; particles="$6"; seeded="$7"; golden="$8"; last="${9:-60}"
extra=(); [ $# -ge 10 ] && extra=("${10}")
half=$((last / 2))
rm -rf "$out"; mkdir -p "$out"
"$tool" --out "$out/bundle" "$builtin" "$particles" "${extra[@]}" > "$out/content.log" 2>&1 || { cat "$out/content.log"; exit 1; }
"$tool" --out "$out/seeded" "$builtin" "$particles" "${extra[@]}" "$seeded" > "$out/content-seeded.log" 2>&1 || { cat "$out/content-seeded.log"; exit 1; }
frames=$(printf "frame-%05d.png frame-%05d.png" "$half" "$last")
run() {
  local bundle="$1" name="$2"; shift 2
  XDG_DATA_HOME="$out/data" "$@" "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 256x256 --frames $((last + 1)) \
    --screenshot-dir "$out/$name" --screenshot-frames "$half,$last" > "$out/$name.log" 2>&1
  local code=$?
  [ "$code" -eq 0 ] || { cat "$out/$name.log"; echo "the player exited $code"; exit 1; }
  if grep -E "[^_]error[: ]|Error:|[Ee]xception|[Ww]arning|[Ff]ailed|GL error" "$out/$name.log" > /dev/null; then
    cat "$out/$name.log"; echo "the run logged an error or a warning"; exit 1
  fi
  for f in $frames; do
    [ -f "$out/$name/$f" ] || { cat "$out/$name.log"; echo "no $name/$f"; exit 1; }
  done
}
run "$out/bundle" first
run "$out/bundle" second
run "$out/bundle" pinned taskset -c 0
run "$out/seeded" seeded
for f in $frames; do
  for other in second pinned; do
    result=$("$probe" --diff "$out/first/$f" "$out/$other/$f")
    [ "$result" = "same" ] || { echo "$other/$f differs from first/$f: $result"; exit 1; }
  done
  result=$("$probe" --diff "$out/first/$f" "$out/seeded/$f")
  [ "$result" != "same" ] || { echo "the reseeded $f is the same"; exit 1; }
  result=$("$probe" --near "$golden/$f" "$out/first/$f" 24 655)
  [ "$result" = "near" ] || { echo "first/$f against $golden/$f: $result (this run's screenshots are in $out/first)"; exit 1; }
done
echo "particle screenshots replay and match"
