#!/usr/bin/env bash
# A round of the play scene against a best-time service this test starts on
# 127.0.0.1, then a second round of the same course with the first one's
# preferences, then one against a service that answers every request with 500
# (its failures pause the downloads and leave the level's time waiting):
#   RunRemoteRound.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE TAPE SERVER
# The first round's end uploads its time (escaped JSON, data version 160717)
# and asks for both boards, and again once the upload is answered; with
# -cloudConfigBase naming the loopback server (SERVER: the web tests' one),
# the analytics events of the level start and the round reach its events
# route. The second round plays the first one's ghost and, with no
# configuration address, sends no event. Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; tape="$5"; serve="$6"
rm -rf "$bundle" "${XDG_DATA_HOME:?}"
# Through the player cases' content cache: the game's bundle is built once a run.
cmake -DCONTENT_TOOL="$content" "-DCONTENT_ARGS=--out;$bundle;$source/Content/builtin;$source/Content/vectorgraphics;$source/Tests/fixtures/game-course;$source/Content/game/course;$source/Content/game/panels" -P "$source/Tests/Classes/BuildContent.cmake" > /dev/null \
  || { echo "content build failed"; exit 1; }
reject='[Ee]xception|[^_]error[: ]|Error:|could not be loaded|Unable to find|There is no|runtime error|handler failed'

source "$source/Tests/Libraries/Game/besttime_server.sh"

# The analytics side: a configuration that sends events to the same server,
# one event per block so that each goes out at once; the app id is "local."
# and the project's (zero) GUID.
analytics_config="$bundle-analytics-config.json"
printf '%s' '{"connect":{"events_end_point":"http://127.0.0.1:@PORT@/events","session":{"grouping":{"max_num_in_queue":1}}}}' > "$analytics_config"
analytics_record="$bundle-analytics-record.txt"
rm -f "$analytics_record"
: > "$bundle-analytics-server.log" # no earlier run's port read before the server writes its own
"$serve" 110 --config local.00000000000000000000000000000000.json "$analytics_config" '"a1"' --record "$analytics_record" > "$bundle-analytics-server.log" 2>&1 &
analytics_server=$!
analytics_port=""
for _ in $(seq 1 500); do
  analytics_port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$bundle-analytics-server.log" | head -1)
  [ -n "$analytics_port" ] && break
  sleep 0.01
done
[ -n "$analytics_port" ] || { kill "$analytics_server"; echo "the analytics server did not start"; exit 1; }
trap 'kill "$analytics_server" 2> /dev/null' EXIT

# With "until" set to a pattern, the round runs until its log holds it and is
# then stopped as a player quits (SIGTERM: after the frame, exit 0): an answer
# the service holds back comes after a time of the wall clock, which a fast
# build outruns in fewer frames than a slow one. Every round is stopped after
# 90 s. The one signal goes to the player itself: a second one, as timeout(1)
# sends to its child's whole process group after the child, ends a player at
# once with 128 + the signal, whenever the first has been taken already.
run_round() { # log file, analytics configuration address (may be empty), more switches
  local frame_count="${frames:-440}"
  [ -z "${until:-}" ] || frame_count=1000000
  "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 160x120 --frames "$frame_count" --events "$tape" \
    -courseWorld 4 -courseLevel 1 -courseMode 2 -playFinish 290 -remoteBaseUrl "http://127.0.0.1:$port/besttimes" \
    ${2:+-cloudConfigBase "$2"} ${3:-} > "$1" 2>&1 &
  local pid=$! waited=0
  while kill -0 "$pid" 2> /dev/null && [ "$waited" -lt 1800 ]; do
    if [ -n "${until:-}" ] && grep -Eq "$until" "$1"; then break; fi
    sleep 0.05
    waited=$((waited + 1))
  done
  local overran=0
  if kill -0 "$pid" 2> /dev/null; then
    [ "$waited" -lt 1800 ] || overran=1
    kill -TERM "$pid" 2> /dev/null
  fi
  wait "$pid"
  local status=$?
  cat "$1"
  [ "$overran" -eq 0 ] || { echo "the round was still running after 90 s"; exit 1; }
  [ "$status" -eq 0 ] || { echo "the player ended with $status"; exit 1; }
  if grep -E "$reject" "$1"; then echo "the run printed an error"; exit 1; fi
}

fail() { echo "$1"; kill "$server" 2> /dev/null; exit 1; }

serverlog="$bundle-server.log"
start_besttime_server "$serverlog"
run_round "$bundle-first.log" "http://127.0.0.1:$analytics_port/config"
sleep 0.2
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null
cat "$serverlog"
grep -q "The round is over" "$bundle-first.log" || fail "the round did not end"
grep -q "Uploaded a best time of Meadow level 1" "$bundle-first.log" || fail "the upload did not succeed"
grep -Eq '^POST /besttimes application/json \{"world":"MEADOW","level":1,"version":160717,"name":"AAA","time":[0-9]+(\.[0-9]+)?,"nonce":"[0-9]{9,12}"\}$' "$serverlog" \
  || fail "the service saw no upload of the round"
post=$(grep -n '^POST ' "$serverlog" | head -1 | cut -d: -f1)
# The round end asks for board 1 and board 2 while the upload runs; the
# upload's answer asks for both again, so two of them follow it.
[ "$(tail -n +"$((post + 1))" "$serverlog" | grep -c '^GET ')" -ge 2 ] || fail "the upload was not followed by downloads"
grep -q '^GET /besttimes/board1/MEADOW/1/$' "$serverlog" || fail "no download of board 1"
grep -q '^GET /besttimes/board2/MEADOW/1/$' "$serverlog" || fail "no download of board 2"
[ "$(grep -c '^GET /besttimes/board[12]/MEADOW/1/$' "$serverlog")" -eq 4 ] || fail "not four board downloads"
sleep 0.3
cat "$analytics_record"
grep -q '^GET /config/local.00000000000000000000000000000000.json' "$analytics_record" || fail "the round asked for no analytics configuration"
grep -qF '"name":"levelStart","custom_params":{"world":"Meadow","level":1,"version":160717}}' "$analytics_record" || fail "no level-start event"
grep -Eq '"name":"roundEnd","custom_params":\{"world":"Meadow","level":1,"build":160717,"time":[0-9.e+-]+,"score":-?[0-9]+,"grade":"[A-Za-z]+","roundFinished":false,"experience":[0-9]+,"playerType":"Scout"\}\}' "$analytics_record" \
  || fail "no round event of nine entries"
[ "$(grep -o '"name":"levelStart"' "$analytics_record" | wc -l)" -eq 1 ] || fail "not exactly one level-start event"
[ "$(grep -o '"name":"roundEnd"' "$analytics_record" | wc -l)" -eq 1 ] || fail "not exactly one round event"
analytics_lines=$(wc -l < "$analytics_record")

start_besttime_server "$serverlog"
run_round "$bundle-second.log" ""
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null
grep -Eq "A ghost of ([3-9]|[1-9][0-9]+) frames runs the course" "$bundle-second.log" || fail "the second round played no ghost"
grep -q "The ghost rests at the end of its run" "$bundle-second.log" || fail "the ghost did not run to its end"
[ "$(wc -l < "$analytics_record")" -eq "$analytics_lines" ] || fail "a round without a configuration address sent analytics requests"

start_besttime_server "$serverlog" --fail
run_round "$bundle-down.log" ""
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null
grep -q "A best-time download failed" "$bundle-down.log" || fail "a download against the failing service did not fail"
grep -q "The best-time service is unreachable: downloads pause for 5 seconds" "$bundle-down.log" || fail "the failure did not pause the downloads"
grep -q "The round's best time waits for the next upload" "$bundle-down.log" || fail "the failed upload did not leave the level waiting"

# Board 1 has a new holder, and its answers come late: the tab of board 1,
# shown on the results before they come, reads it once they have come, as
# do the results' labels of both boards.
start_besttime_server "$serverlog" --delay 1500 --board1 '[{"time":9.75,"name":"ZED"}]'
late_shown='Results probe at frame [0-9]+: panel "ZED" "9.75", board 1 "ZED" "9.75", board 2 "[^"]*" "[^"]*"'
until="$late_shown" run_round "$bundle-late.log" "" "-boardTab 1 -labelReport 10"
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null
grep -q "Results probe: the tab of board 1 is clicked" "$bundle-late.log" || fail "the tab of board 1 was not shown"
grep -Eq 'Results probe at frame [0-9]+: panel "ABC" "12.50", board 1 "ABC" "12.50"' "$bundle-late.log" || fail "the results did not show the stored board before the answer"
grep -Eq "$late_shown" "$bundle-late.log" || fail "the shown tab and the board labels did not read the late answer"
exit 0
