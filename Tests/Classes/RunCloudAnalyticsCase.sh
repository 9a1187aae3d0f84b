#!/usr/bin/env bash
# The connect client end to end, against the web tests' loopback server on
# 127.0.0.1 (a configuration route with an ETag, a recording events route):
#   RunCloudAnalyticsCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE SERVER
# Content/cloud-analytics is built with test-mode addresses for the server's
# port. Run 1 posts appStart, appInstall, deviceInfo, the scene event and
# the script's and the tracker's events and the hardware report form, and
# the configuration's "prefs" reach a script's listener; run 2 asks with the
# stored ETag and posts appStart but no install or device event and no
# second hardware report; run 3, with the server down,
# leaves its events in the archive (the scene's and the scripts' five in one
# block), and run 4 posts that block whole and deletes it.
# No log line holds the device or user id. Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; serve="$5"
rm -rf "$bundle" "$bundle-src" "$bundle-home" "${XDG_DATA_HOME:?}"
mkdir -p "$bundle-home"
export HOME="$bundle-home"
fail() { echo "$1"; [ -n "${server:-}" ] && kill "$server" 2> /dev/null; exit 1; }

config="$bundle-config.json"
# Blocks close after a second, so a short run delivers what it queued.
printf '%s' '{"connect":{"session":{"grouping":{"max_timeout_in_sec":1}}},"analytics":{"enabled":true},"prefs":{"speed":3,"title":"north"}}' > "$config"
record="$bundle-record.txt"
rm -f "$record"
# The app id of a project without a cloud id: "local." and its (zero) GUID.
appid="local.00000000000000000000000000000000"

start_server() { # log file
  : > "$1" # the background job may open it after the loop first reads it
  "$serve" 110 --config "$appid.json" "$config" '"c1"' --record "$record" > "$1" 2>&1 &
  server=$!
  port=""
  for _ in $(seq 1 500); do
    port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$1" | head -1)
    [ -n "$port" ] && break
    sleep 0.01
  done
  [ -n "$port" ] || { cat "$1"; fail "the test server did not start"; }
}

start_server "$bundle-server1.log"
mkdir -p "$bundle-src"
cp "$source/Content/cloud-analytics/"*.json "$bundle-src/"
sed -i "s|http://127.0.0.1:0/|http://127.0.0.1:$port/|g" "$bundle-src/globalgamemanagers.json"
"$content" --out "$bundle" "$source/Content/builtin" "$source/Tests/fixtures/script-game-base" "$bundle-src" \
  || fail "content build failed"

reject='[Ee]xception|[^_]error[: ]|Error:|[Ff]ailed|could not be loaded|not allowed|refused'
run() { # log file, frames, player arguments
  local log="$1" frames="$2"
  shift 2
  timeout 90 "$player" --bundle "$bundle" --headless --frames "$frames" --size 160x120 "$@" > "$log" 2>&1
  local status=$?
  cat "$log"
  [ "$status" -eq 0 ] || fail "the player ended with $status"
  if grep -E "$reject" "$log"; then fail "the run printed an error"; fi
}

run "$bundle-run1.log" 300 -cloudStatsBase "http://127.0.0.1:$port/stats"
sleep 0.3
first=$(cat "$record")
echo "$first" | grep -q "^GET /config/$appid.json" || fail "run 1 asked for no configuration"
echo "$first" | grep -qi '^platform: iPhonePlayer' || fail "the configuration request has no platform header"
echo "$first" | grep -qi '^If-None-Match' && fail "run 1 sent an ETag it cannot have"
for event in '"type":"appStart"' '"type":"appInstall"' '"type":"deviceInfo"' '"name":"norva.sceneLoad"' '"level_name":"level0"' \
             '"name":"demoStart"' '"grade":66' '"lives":-3' '"seed":-1' '"name":"demoPing"' '"name":"trackerStart"' '"source":"tracker"'; do
  echo "$first" | grep -qF "$event" || fail "run 1 posted no $event"
done
for header in '^data_block_id: [0-9a-f]\{32\}' '^data_retry_count: 1' '^expired_session_dropped: 0' '^continuous_request: [0-9]' \
              '^Content-Type: application/json'; do
  echo "$first" | grep -qi "$header" || fail "run 1's posts lack the header $header"
done
grep -q "Analytics event demoStart answered 0" "$bundle-run1.log" || fail "the script's event was not sent"
# The configuration's "prefs" reach the script's listener on the main thread;
# their values stay out of the log.
grep -q "Remote settings updated (1)" "$bundle-run1.log" || fail "the script heard of no remote settings"
grep -q "north" "$bundle"-run1.log && fail "a remote setting's value was logged"

# The hardware report: one form post when the graphics device is up.
echo "$first" | awk 'BEGIN { RS = "\n--\n" } /^POST \/stats\/HWStats.cgi/ { print }' > "$bundle-hwstats.txt"
[ "$(grep -c '^POST /stats/HWStats.cgi' "$bundle-hwstats.txt")" -eq 1 ] || fail "run 1 did not post one hardware report"
grep -qi '^Content-Type: application/x-www-form-urlencoded' "$bundle-hwstats.txt" || fail "the hardware report is not a form post"
for piece in '^os=[^&]' '&cpucount=[0-9]' '&ram=[1-9]' '&platform=8&' '&hash=[0-9a-f]\{32\}&' '&uuid=[0-9A-Fa-f-]\{36\}&' \
             '&localProjectId=0\{32\}&' '&vrDeviceName=&vrDeviceModel=$'; do
  grep -q -- "$piece" "$bundle-hwstats.txt" || fail "the hardware report lacks $piece"
done
hwuuid=$(grep -o '&uuid=[^&]*' "$bundle-hwstats.txt" | cut -c7-)
echo "$first" | grep -qF "\"deviceid\":\"$hwuuid\"" || fail "the hardware report names another device than the events"
prefs=$(find "$XDG_DATA_HOME" -name PlayerPrefs.plist | head -1)
strings "$prefs" | grep -q 'StatsDone.*yes' || fail "the hardware report is not marked done in the preferences"

before=$(wc -l < "$record")
run "$bundle-run2.log" 300 -cloudStatsBase "http://127.0.0.1:$port/stats"
sleep 0.3
second=$(tail -n +"$((before + 1))" "$record")
echo "$second" | grep -qi '^If-None-Match: "c1"' || fail "run 2 did not ask with the stored ETag"
echo "$second" | grep -qF '"type":"appStart"' || fail "run 2 posted no appStart"
echo "$second" | grep -qF '"type":"appInstall"' && fail "run 2 posted appInstall again"
echo "$second" | grep -qF '"type":"deviceInfo"' && fail "run 2 posted deviceInfo again"
echo "$second" | grep -q '^POST /stats/' && fail "run 2 sent the hardware report again"
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; server=""

# The server is down: what the run queues stays in the archive.
archive=$(find "$XDG_DATA_HOME" -type d -name ArchivedEvents | head -1)
[ -n "$archive" ] || fail "no event archive was made"
timeout 90 "$player" --bundle "$bundle" --headless --frames 120 --size 160x120 > "$bundle-run3.log" 2>&1 || fail "run 3 ended with an error status"
blocks=$(find "$archive" -mindepth 1 -maxdepth 1 -type d | wc -l)
[ "$blocks" -ge 1 ] || fail "run 3 left no block in the archive"
# The scene's and the script's five events (the scene load, its timing, the
# two script events and the tracker's) share one block.
scripted=$(grep -l '"name":"demoStart"' "$archive"/*/e)
[ "$(echo "$scripted" | grep -c .)" -eq 1 ] || fail "run 3's script events are not in one block: $scripted"
count=$(grep -o '"type":"[A-Za-z]*"' "$scripted" | wc -l)
[ "$count" -eq 5 ] || fail "run 3's script block holds $count events, not five"
scripted_block=$(dirname "$scripted")
stamp=$(grep -o '"ts":[0-9]*,"name":"demoStart"' "$scripted")
[ -n "$stamp" ] || fail "run 3's script event has no time stamp"

start_server "$bundle-server4.log"
# The addresses name the first server's port; the content is built again for this one.
cp "$source/Content/cloud-analytics/"*.json "$bundle-src/"
sed -i "s|http://127.0.0.1:0/|http://127.0.0.1:$port/|g" "$bundle-src/globalgamemanagers.json"
"$content" --out "$bundle" "$source/Content/builtin" "$source/Tests/fixtures/script-game-base" "$bundle-src" > /dev/null || fail "content build failed"
before=$(wc -l < "$record")
run "$bundle-run4.log" 300
sleep 0.3
kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; server=""
fourth=$(tail -n +"$((before + 1))" "$record")
[ "$(echo "$fourth" | grep -c '^POST /events')" -ge 2 ] || fail "run 4 did not post the archived events"
# That block went out whole, in one post of five events, and is deleted.
echo "$fourth" | awk -v stamp="$stamp" 'BEGIN { RS = "\n--\n" } index($0, stamp) { print }' > "$bundle-block.txt"
[ "$(grep -c '^POST /events' "$bundle-block.txt")" -eq 1 ] || fail "run 4 did not post the script block once"
grep -q '^event_count: 5' "$bundle-block.txt" || fail "run 4 did not post the script block's five events together"
[ ! -e "$scripted_block" ] || fail "run 4 left the posted block in the archive"
left=$(find "$archive" -mindepth 1 -maxdepth 1 -type d | wc -l)
[ "$left" -le 1 ] || fail "run 4 left $left blocks in the archive"

# No log line names the device or the user.
userid=$(grep -o '"userid":"[0-9a-f]*"' "$record" | head -1 | sed 's/.*:"\(.*\)"/\1/')
deviceid=$(grep -o '"deviceid":"[0-9A-Fa-f-]*"' "$record" | head -1 | sed 's/.*:"\(.*\)"/\1/')
[ -n "$userid" ] && [ -n "$deviceid" ] || fail "the header carried no user or device id"
if grep -l -e "$userid" -e "$deviceid" "$bundle"-run*.log; then fail "a log names the user or the device"; fi
exit 0
