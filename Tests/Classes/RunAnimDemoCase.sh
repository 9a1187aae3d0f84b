#!/usr/bin/env bash
# The anim-demo scene played from its tape:
#   RunAnimDemoCase.sh PLAYER CONTENT_TOOL PNG_PROBE OUT BUILTIN DEMO TAPE GOLDEN_DIR
# Builds Content/anim-demo and runs it headless for 91 frames with the tape
# (thrust on at frame 30, the button pressed at frame 60, the Tinter's Animator
# destroyed at frame 60 and its sprite untinted; off the screen, a
# root-motion mover, an interrupted transition and a curve-driven parameter
# play on their own) twice: with one
# job worker and with four (the workers follow the cores the player may
# use). The recorder's lines (exact local transforms, state infos with
# times, events) must equal GOLDEN_DIR/anim-demo.log in both runs, the
# screenshots at frames 1, 45 and 90 of the two runs must be the same, and
# the first run's must lie near the golden ones (every channel within 24,
# all but 1% of the pixels), so another Mesa may round a little differently.
set -u
player="$1"; tool="$2"; probe="$3"; out="$4"; builtin="$5"; demo="$6"; tape="$7"; golden="$8"
rm -rf "$out"; mkdir -p "$out"
"$tool" --out "$out/bundle" "$builtin" "$demo" > "$out/content.log" 2>&1 || { cat "$out/content.log"; exit 1; }
# The first N cores this process may run on, as a list for taskset.
cores() {
  local wanted="$1" list=() part first last
  for part in $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' ' '); do
    first="${part%-*}"; last="${part#*-}"
    for ((c = first; c <= last; ++c)); do list+=("$c"); done
  done
  [ "${#list[@]}" -lt "$wanted" ] && wanted="${#list[@]}"
  local IFS=,; echo "${list[*]:0:$wanted}"
}
frames="frame-00001.png frame-00045.png frame-00090.png"
run() {
  local name="$1" cpus="$2"
  XDG_DATA_HOME="$out/data" taskset -c "$cpus" "$player" --bundle "$out/bundle" --headless --fixed-dt 0.02 --size 160x120 --frames 91 \
    --events "$tape" --screenshot-dir "$out/$name" --screenshot-frames 1,45,90 > "$out/$name.log" 2>&1
  local code=$?
  [ "$code" -eq 0 ] || { cat "$out/$name.log"; echo "the player exited $code"; exit 1; }
  if grep -aE "[^_]error[: ]|Error:|[Ee]xception|[Ww]arning|[Ff]ailed|GL error|does not exist|not valid" "$out/$name.log" > /dev/null; then
    cat "$out/$name.log"; echo "the run logged an error or a warning"; exit 1
  fi
  grep -a "^AnimDemo " "$out/$name.log" > "$out/$name.lines"
  for f in $frames; do
    [ -f "$out/$name/$f" ] || { cat "$out/$name.log"; echo "no $name/$f"; exit 1; }
  done
}
# One worker on two cores, four on five.
run one "$(cores 2)"
run four "$(cores 5)"
for name in one four; do
  cmp -s "$golden/anim-demo.log" "$out/$name.lines" || { diff "$golden/anim-demo.log" "$out/$name.lines" | head -40; echo "the run with $name worker(s) differs from $golden/anim-demo.log"; exit 1; }
done
for f in $frames; do
  result=$("$probe" --diff "$out/one/$f" "$out/four/$f")
  [ "$result" = "same" ] || { echo "four/$f differs from one/$f: $result"; exit 1; }
  result=$("$probe" --near "$golden/$f" "$out/one/$f" 24 192)
  [ "$result" = "near" ] || { echo "one/$f against $golden/$f: $result (this run's screenshots are in $out/one)"; exit 1; }
done
echo "anim-demo replays its golden log and pictures with one and four workers"
