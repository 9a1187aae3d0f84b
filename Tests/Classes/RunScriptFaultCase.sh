#!/usr/bin/env bash
# A script's managed exception, logged with its trace, costs the run no
# memory to speak of: the trace names its frames from the runtime's method
# records, never from the binary's debug information.
#   RunScriptFaultCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE
# Plays Content/script-fault (its script raises in update 3) and the same
# content with the raise turned off, each under /usr/bin/time, and checks the
# exception's lines and that the peak resident sizes are within 5%.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"
command -v /usr/bin/time > /dev/null || { echo "NORVA_SKIP: no /usr/bin/time"; exit 0; }
rm -rf "$bundle" "$bundle-quiet" "$bundle-data" "$bundle-src"
mkdir -p "$(dirname "$bundle")" "$bundle-data" "$bundle-src"
cp -r "$source/Content/script-fault" "$bundle-src/script-fault"
sed -i 's/"failAt": 3/"failAt": 0/' "$bundle-src/script-fault/level0.json"
grep -q '"failAt": 0' "$bundle-src/script-fault/level0.json" || { echo "the quiet twin still raises"; exit 1; }
for pair in "$bundle:$source/Content/script-fault" "$bundle-quiet:$bundle-src/script-fault"; do
  out="${pair%%:*}"; src="${pair#*:}"
  "$content" --out "$out" "$source/Content/builtin" "$src" > "$out.content.log" 2>&1 \
    || { cat "$out.content.log"; echo "the content builder failed"; exit 1; }
done
export XDG_DATA_HOME="$bundle-data" HOME="$bundle-data"
# The leak checker's own work at the exit would show in the peak.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
run() {
  /usr/bin/time -f "peak %M" -o "$1.time" "$player" --bundle "$1" --headless --frames 10 --fixed-dt 0.02 > "$1.log" 2>&1
  local result=$?
  cat "$1.log"
  [ "$result" -eq 0 ] || { echo "norva-player exited $result on $1"; exit 1; }
  sed -n 's/^peak \([0-9]*\)$/\1/p' "$1.time"
}
quiet=$(run "$bundle-quiet" | tail -n 1)
loud_log=$(run "$bundle")
loud=$(printf '%s\n' "$loud_log" | tail -n 1)
if grep -q "TestFaulter failed" "$bundle-quiet.log"; then echo "the quiet run raised"; exit 1; fi
grep -q "InvalidOperationException: TestFaulter failed in update 3" "$bundle.log" || { echo "the exception was not logged"; exit 1; }
grep -q "^FirstRun.TestFaulter:Fail()$" "$bundle.log" || { echo "the trace does not name the raising method"; exit 1; }
grep -q "^FirstRun.TestFaulter:Update()$" "$bundle.log" || { echo "the trace does not name the script's Update"; exit 1; }
if grep -qE "AddressSanitizer|runtime error:|\(at [^)]*:[0-9]+\)" "$bundle.log"; then echo "the run misbehaved or read line tables"; exit 1; fi
echo "peak resident size: ${quiet} kB without the exception, ${loud} kB with it"
case "$quiet$loud" in *[!0-9]*|'') echo "no peak sizes measured"; exit 1 ;; esac
if [ $((loud * 100)) -gt $((quiet * 105)) ]; then echo "the exception raised the peak by more than 5%"; exit 1; fi
exit 0
