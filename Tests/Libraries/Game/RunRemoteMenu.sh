#!/usr/bin/env bash
# The menu of a fresh install against a slow best-time service this test
# starts on 127.0.0.1: the level list asks for the boards of the worlds it
# shows (eighteen downloads for world 3 alone); at most nine are in flight at a time, and the
# rest go as slots free up; the answers fill the levels' board entries:
#   RunRemoteMenu.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"
rm -rf "$bundle" "${XDG_DATA_HOME:?}"
# Through the player cases' content cache: the game's bundle is built once a run.
cmake -DCONTENT_TOOL="$content" "-DCONTENT_ARGS=--out;$bundle;$source/Content/builtin;$source/Content/vectorgraphics;$source/Content/game;$source/Content/game/course;$source/Content/game/panels" -P "$source/Tests/Classes/BuildContent.cmake" > /dev/null \
  || { echo "content build failed"; exit 1; }
serverlog="$bundle-server.log"
source "$source/Tests/Libraries/Game/besttime_server.sh"
start_besttime_server "$serverlog" --delay 400
log="$bundle.log"
# Real time for the frames, so the service's delay and the one-second
# re-checks of waiting downloads meet as in play.
timeout 90 "$player" --bundle "$bundle" --headless --size 640x360 --frames 240 -remoteBaseUrl "http://127.0.0.1:$port/besttimes" > "$log" 2>&1
finish_besttime_run $? "$log" "$serverlog"
[ "$(grep -c '^GET /besttimes/board[12]/LESSONS/[1-9]/ (' "$serverlog")" -eq 18 ] || { echo "not eighteen board downloads"; exit 1; }
# The menu shows world 3: a fresh install asks for no other world's boards.
if grep -v '^GET /besttimes/board[12]/LESSONS/' "$serverlog" | grep -q '^GET /besttimes/board'; then echo "another world's boards were asked for"; exit 1; fi
most=$(sed -n 's/^GET .* (\([0-9]*\) in flight)$/\1/p' "$serverlog" | sort -n | tail -1)
[ "$most" -eq 9 ] || { echo "at most $most downloads were in flight, not 9"; exit 1; }
# Board 1's entry reached the levels' records; board 2's empty answer left none.
prefs=$(find "$XDG_DATA_HOME" -name 'PlayerPrefs*' -type f | head -1)
[ -n "$prefs" ] || { echo "no preferences were written"; exit 1; }
grep -aq 'level\.1\.Lessons\.time\.board1\.name' "$prefs" && grep -aq 'ABC' "$prefs" || { echo "board 1's entry was not stored"; exit 1; }
if grep -aq 'board2\.name' "$prefs"; then echo "board 2's empty answer stored a name"; exit 1; fi
exit 0
