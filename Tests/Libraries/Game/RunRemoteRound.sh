#!/usr/bin/env bash
# A round of the play scene against a best-time service this test starts on
# 127.0.0.1, then a second round of the same course with the first one's
# preferences, then one against a service that answers every request with 500
# (its failures pause the downloads and leave the level's time waiting):
#   RunRemoteRound.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE TAPE
# The first round's end uploads its time (escaped JSON, data version 160717)
# and asks for both boards, and again once the upload is answered;
# the events log holds the level-start and the round event. The second round
# plays the first one's ghost. Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; tape="$5"
rm -rf "$bundle" "${XDG_DATA_HOME:?}"
"$content" --out "$bundle" "$source/Content/builtin" "$source/Content/vectorgraphics" "$source/Tests/fixtures/game-course" "$source/Content/game/course" "$source/Content/game/panels" \
  || { echo "content build failed"; exit 1; }
reject='[Ee]xception|[^_]error[: ]|Error:|could not be loaded|Unable to find|There is no|runtime error|handler failed'

source "$source/Tests/Libraries/Game/besttime_server.sh"

run_round() { # log file, events file
  timeout 90 "$player" --bundle "$bundle" --headless --fixed-dt 0.02 --size 160x120 --frames 440 --events "$tape" \
    -courseWorld 4 -courseLevel 1 -courseMode 2 -playFinish 290 -remoteBaseUrl "http://127.0.0.1:$port/besttimes" \
    -analyticsEventLog "$2" > "$1" 2>&1
  local status=$?
  cat "$1"
  [ "$status" -eq 0 ] || { echo "the player ended with $status"; exit 1; }
  if grep -E "$reject" "$1"; then echo "the run printed an error"; exit 1; fi
}

fail() { echo "$1"; kill "$server" 2> /dev/null; exit 1; }

serverlog="$bundle-server.log"
start_besttime_server "$serverlog"
run_round "$bundle-first.log" "$bundle-events-first.jsonl"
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
events="$bundle-events-first.jsonl"
cat "$events"
grep -qx '{"name":"levelStart","custom_params":{"world":"Meadow","level":1,"version":160717}}' "$events" || fail "no level-start event"
grep -Eqx '\{"name":"roundEnd","custom_params":\{"world":"Meadow","level":1,"build":160717,"time":[0-9.e+-]+,"score":-?[0-9]+,"grade":"[A-Za-z]+","roundFinished":false,"experience":[0-9]+,"playerType":"Scout"\}\}' "$events" \
  || fail "no round event of nine entries"
[ "$(wc -l < "$events")" -eq 2 ] || fail "not exactly two events"

start_besttime_server "$serverlog"
run_round "$bundle-second.log" "$bundle-events-second.jsonl"
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null
grep -Eq "A ghost of ([3-9]|[1-9][0-9]+) frames runs the course" "$bundle-second.log" || fail "the second round played no ghost"
grep -q "The ghost rests at the end of its run" "$bundle-second.log" || fail "the ghost did not run to its end"

start_besttime_server "$serverlog" --fail
run_round "$bundle-down.log" "$bundle-events-down.jsonl"
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null
grep -q "A best-time download failed" "$bundle-down.log" || fail "a download against the failing service did not fail"
grep -q "The best-time service is unreachable: downloads pause for 5 seconds" "$bundle-down.log" || fail "the failure did not pause the downloads"
grep -q "The round's best time waits for the next upload" "$bundle-down.log" || fail "the failed upload did not leave the level waiting"
exit 0
