#!/usr/bin/env bash
# A client reaches a server through a proxy server, on 127.0.0.1:
#   RunNetworkProxyCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE FAKE_PROXY
# A serves (-networkServer 0) with a password; B is named the proxy
# (-networkProxy) and connects to A through it: B's request goes to the
# proxy, which joins A with the password B gave it and passes the messages
# both ways. B becomes player 1 and is given the positions A's script moves
# its view to and the script's own state; A's quit reaches B through the
# proxy. No player logs the password. Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; proxy="$5"
rm -rf "$bundle" "$bundle"-a "$bundle"-b
"$content" --out "$bundle" "$source/Content/builtin" "$source/Content/network-sync" > "$bundle-content.log" 2>&1 \
  || { cat "$bundle-content.log"; echo "content build failed"; exit 1; }

plog="$bundle-proxy.log"; alog="$bundle-a.log"; blog="$bundle-b.log"
ppid=""; apid=""; bpid=""
finish() {
  for pid in $bpid $apid $ppid; do kill -KILL "$pid" 2> /dev/null; done
  echo "--- proxy"; cat "$plog"; echo "--- A"; cat "$alog" 2> /dev/null; echo "--- B"; cat "$blog" 2> /dev/null
  echo "$1"; exit 1
}
. "$(dirname "$0")/NetworkCaseWaits.sh"
password="proxied-sesame"

# Emptied first: an earlier run's port must not be read before the proxy writes its own.
: > "$plog"
"$proxy" 40 > "$plog" 2>&1 &
ppid=$!
pport=$(logged_number "$plog" "proxy port ") || finish "the proxy did not start"

XDG_DATA_HOME="$bundle-a" "$player" --bundle "$bundle" --headless --frames 1000000 -networkServer 0 -networkPassword "$password" > "$alog" 2>&1 &
apid=$!
port=$(served_port "$alog") || finish "A did not start serving"

XDG_DATA_HOME="$bundle-b" "$player" --bundle "$bundle" --headless --frames 1000000 -networkProxy "127.0.0.1:$pport" \
  -networkConnect "127.0.0.1:$port" -networkPassword "$password" > "$blog" 2>&1 &
bpid=$!
wait_for "$blog" "Sent connect request to proxy at 127.0.0.1:$pport" || finish "B did not ask the proxy"
wait_for "$blog" "Sending init req. to 127.0.0.1:$port, relayed through proxy" || finish "B sent the proxy no request"
wait_for "$plog" "^relaying 127.0.0.1:[0-9]* to 127.0.0.1:$port with a password of ${#password} bytes" \
  || finish "the proxy was not asked for A with B's password"
wait_for "$alog" "Sent initalization to player 1" || finish "A did not initialise the proxied player"
wait_for "$blog" "Set player ID to 1" || finish "B got no player ID through the proxy"
wait_for "$blog" "OnConnectedToServer" || finish "B's script did not hear OnConnectedToServer"
wait_for "$blog" "Mover seen at 5.0" || finish "B was not given the view's last position through the proxy"
wait_for "$blog" "Counter read 5" || finish "B did not read the script's state through the proxy"

kill -TERM "$apid"
wait_gone "$apid" || finish "A did not quit within 10 s"
wait "$apid"; astatus=$?
apid=""
wait_for "$blog" "OnDisconnectedFromServer" || finish "B did not hear that A's session through the proxy ended"
wait "$ppid" || finish "the proxy passed nothing to B"
ppid=""
kill -TERM "$bpid"
wait_gone "$bpid" || finish "B did not quit within 10 s"
wait "$bpid"; bstatus=$?
bpid=""
[ "$astatus" -eq 0 ] || finish "A ended with $astatus"
[ "$bstatus" -eq 0 ] || finish "B ended with $bstatus"
failures='[Ff]ailed|[^_]error[: ]|Error:|[Ee]xception|[Ww]arning|^Dropped |^Unhandled message '
if grep -E "$failures" "$alog" "$blog"; then finish "a player printed an error"; fi
grep -q -- "$password" "$alog" "$blog" "$plog" && finish "the password was logged"
exit 0
