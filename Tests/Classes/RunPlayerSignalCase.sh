#!/usr/bin/env bash
# One stop-signal run of norva-player on a fixture bundle:
#   RunPlayerSignalCase.sh PLAYER FIXTURE BUNDLE frames|startup
# frames:  SIGTERM once frames run; the player quits after the frame (exit 0).
# startup: SIGTERM while it loads a large first scene; it ends at once (exit 143).
# Either way it must be gone within 5 seconds of the signal.
set -u
player="$1"; fixture="$2"; bundle="$3"; when="$4"
rm -rf "$bundle"
mkdir -p "$(dirname "$bundle")"
if [ "$when" = frames ]; then kind=content; else kind=large-level0; fi
"$fixture" "$kind" "$bundle"
made=$?
if [ "$made" -eq 77 ]; then echo "NORVA_SKIP"; exit 0; fi
[ "$made" -eq 0 ] || { echo "fixture failed ($made)"; exit 1; }

log="$bundle.log"
shots="$bundle-shots"
rm -rf "$shots"; mkdir -p "$shots"
# A real clock and a run far longer than the test. The third frame's
# screenshot says frames run (so the signal is deferred to the frame's end),
# however slowly a loaded machine got there.
"$player" --bundle "$bundle" --headless --frames 1000000 --screenshot-dir "$shots" --screenshot-frames 3 > "$log" 2>&1 &
pid=$!
started() {
  if [ "$when" = frames ]; then [ -e "$shots/frame-00003.png" ]; else grep -q "Initialize engine version" "$log"; fi
}
for _ in $(seq 1 6000); do
  started && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.01
done
started || { cat "$log"; echo "the player never reached the point of the signal ($when)"; kill -KILL "$pid"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 1 500); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.01
done
if kill -0 "$pid" 2> /dev/null; then
  kill -KILL "$pid"; cat "$log"; echo "the player was still running 5 seconds after SIGTERM"; exit 1
fi
wait "$pid"
result=$?
cat "$log"
if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:" "$log"; then echo "norva-player misbehaved"; exit 1; fi
if [ "$when" = frames ]; then expected=0; else expected=143; fi
[ "$result" -eq "$expected" ] || { echo "norva-player exited $result, expected $expected"; exit 1; }
if [ "$when" = startup ] && ! grep -q "stopped by a signal" "$log"; then echo "no stop message"; exit 1; fi
exit 0
