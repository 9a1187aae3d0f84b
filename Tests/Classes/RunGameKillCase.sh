#!/usr/bin/env bash
# The game's progress outlives a crash:
#   RunGameKillCase.sh PLAYER BUNDLE DATA TAPE LINE CHECK...
# Plays TAPE on the built game BUNDLE with its data in DATA (fresh), kills
# the player with SIGKILL a second after LINE shows in its log, starts it
# again for a few frames, and then checks the stored preferences: each
# CHECK is KEY=VALUE (that stored value) or KEY>0 (a stored number above 0).
set -u
player="$1"; bundle="$2"; data="$3"; tape="$4"; line="$5"; shift 5
rm -rf "$data"
mkdir -p "$data"
log="$data/run.log"
XDG_DATA_HOME="$data" "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 640x360 --events "$tape" --frames 1000000 > "$log" 2>&1 &
pid=$!
for _ in $(seq 1 18000); do
  grep -q "$line" "$log" && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.01
done
if ! grep -q "$line" "$log"; then
  kill -KILL "$pid" 2> /dev/null; cat "$log"; echo "the run never showed: $line"; exit 1
fi
sleep 1
kill -KILL "$pid"
wait "$pid" 2> /dev/null
store=$(find "$data" -name PlayerPrefs.plist | head -n 1)
[ -n "$store" ] || { cat "$log"; echo "no preferences were stored before the kill"; exit 1; }
# The restart reads what the killed run left.
XDG_DATA_HOME="$data" "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 640x360 --frames 30 > "$data/restart.log" 2>&1
restarted=$?
cat "$data/restart.log"
[ "$restarted" -eq 0 ] || { echo "the restart exited $restarted"; exit 1; }
exec python3 - "$store" "$@" <<'EOF'
import plistlib, sys
store = plistlib.load(open(sys.argv[1], "rb"))
ok = True
for check in sys.argv[2:]:
    if ">" in check:
        key, _ = check.split(">")
        value = store.get(key)
        good = isinstance(value, (int, float)) and value > 0
    else:
        key, wanted = check.split("=")
        value = store.get(key)
        good = str(value) == wanted
    print("%s: %r%s" % (key, value, "" if good else " (wanted %s)" % check))
    ok = ok and good
sys.exit(0 if ok else 1)
EOF
