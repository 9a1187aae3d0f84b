#!/usr/bin/env bash
# Particles replay from their seeds:
#   RunParticleProbeCase.sh PLAYER CONTENT_TOOL OUT BUILTIN PARTICLES PROBE SEED_PROBE
# Builds the particle scene with the probe (PROBE) and once more with the
# probe that reseeds (SEED_PROBE), runs the first twice and once pinned to
# one core, and checks that the probe's lines (counts, bounds, array hashes
# at frames 10, 50, 100) are there, identical in the three runs, and that the
# other seed changes every system's hash.
set -u
player="$1"; tool="$2"; out="$3"; builtin="$4"; particles="$5"; probe="$6"; seeded="$7"
rm -rf "$out"; mkdir -p "$out"
"$tool" --out "$out/bundle" "$builtin" "$particles" "$probe" > "$out/content.log" 2>&1 || { cat "$out/content.log"; exit 1; }
"$tool" --out "$out/seeded" "$builtin" "$particles" "$seeded" > "$out/content-seeded.log" 2>&1 || { cat "$out/content-seeded.log"; exit 1; }
run() {
  local bundle="$1" log="$2"; shift 2
  XDG_DATA_HOME="$out/data" "$@" "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 160x90 --frames 101 > "$log" 2>&1
  local code=$?
  [ "$code" -eq 0 ] || { cat "$log"; echo "the player exited $code"; exit 1; }
  if grep -E "[^_]error[: ]|Error:|[Ee]xception|[Ww]arning|[Ff]ailed" "$log" > /dev/null; then
    cat "$log"; echo "the run logged an error or a warning"; exit 1
  fi
  grep -o "TestParticleProbe frame.*" "$log" > "$log.lines"
}
run "$out/bundle" "$out/first.log"
run "$out/bundle" "$out/second.log"
run "$out/bundle" "$out/pinned.log" taskset -c 0
run "$out/seeded" "$out/seeded.log"
lines=$(wc -l < "$out/first.log.lines")
[ "$lines" -ge 9 ] || { cat "$out/first.log"; echo "the probe logged $lines lines, not three frames of three systems"; exit 1; }
for frame in 10 50 100; do
  grep -q "TestParticleProbe frame $frame " "$out/first.log.lines" || { echo "no line of frame $frame"; exit 1; }
done
grep -q " [1-9][0-9]* particles" "$out/first.log.lines" || { cat "$out/first.log.lines"; echo "no system has particles"; exit 1; }
cmp -s "$out/first.log.lines" "$out/second.log.lines" || { diff "$out/first.log.lines" "$out/second.log.lines"; echo "two runs differ"; exit 1; }
cmp -s "$out/first.log.lines" "$out/pinned.log.lines" || { diff "$out/first.log.lines" "$out/pinned.log.lines"; echo "the run on one core differs"; exit 1; }
# Another seed: the same systems, other particles.
same=$(paste -d'\n' <(sed 's/.*hash //' "$out/first.log.lines") <(sed 's/.*hash //' "$out/seeded.log.lines") | paste - - | awk '$1 == $2 && $1 != "cbf29ce484222325"' | wc -l)
[ "$same" -eq 0 ] || { paste "$out/first.log.lines" "$out/seeded.log.lines"; echo "$same lines kept their hash under another seed"; exit 1; }
cat "$out/first.log.lines"
echo "particle runs replay"
