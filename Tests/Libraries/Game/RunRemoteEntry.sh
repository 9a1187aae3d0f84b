#!/usr/bin/env bash
# A level's entry scene against a best-time service this test starts on
# 127.0.0.1: the player's preferences hold a best time of world 4's first
# level that never reached the service (written before the run, as a round
# played offline leaves it); opening the level's entry from the menu sends
# it, escaped, under its holder's name, and the level waits no more:
#   RunRemoteEntry.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE TAPE
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; tape="$5"
rm -rf "$bundle" "${XDG_DATA_HOME:?}"
# Through the player cases' content cache: the game's bundle is built once a run.
cmake -DCONTENT_TOOL="$content" "-DCONTENT_ARGS=--out;$bundle;$source/Content/builtin;$source/Content/vectorgraphics;$source/Content/game;$source/Content/game/course;$source/Content/game/panels" -P "$source/Tests/Classes/BuildContent.cmake" > /dev/null \
  || { echo "content build failed"; exit 1; }
prefs="$XDG_DATA_HOME/norva/com.norva.drift/PlayerPrefs.plist"
python3 -c "import os, plistlib, sys; os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True); plistlib.dump({'level.1.Meadow.time': 12.5, 'level.1.Meadow.name': 'ADA', 'level.1.Meadow.pending': 1}, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)" "$prefs"
serverlog="$bundle-server.log"
source "$source/Tests/Libraries/Game/besttime_server.sh"
start_besttime_server "$serverlog"
log="$bundle.log"
timeout 90 "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 640x360 --frames 260 --events "$tape" \
  -remoteBaseUrl "http://127.0.0.1:$port/besttimes" > "$log" 2>&1
finish_besttime_run $? "$log" "$serverlog"
grep -q '^POST /besttimes .*"name":"ADA"' "$serverlog" && grep -q '^POST /besttimes .*12\.5' "$serverlog" || { cat "$log"; echo "the waiting best time was not sent"; exit 1; }
[ "$(grep -c '^POST ' "$serverlog")" -eq 1 ] || { echo "the best time was not sent once"; exit 1; }
python3 -c "import plistlib, sys; p = plistlib.load(open(sys.argv[1], 'rb')); sys.exit(0 if p.get('level.1.Meadow.pending') == 0 else 1)" "$prefs" \
  || { echo "the level still waits to send its best time"; exit 1; }
exit 0
