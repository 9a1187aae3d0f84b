#!/usr/bin/env bash
# Two players in a networked session on 127.0.0.1:
#   RunNetworkSyncCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE TEST_PEER
# A serves (-networkServer 0, the kernel picks the port it logs); B connects
# to that port and gets player ID 1; a test peer forges messages at A, which
# drops each with one line and keeps B; A's quit reaches B as the server's
# disconnect. Each player repairs the scene's second view of one ID as it
# loads. A's script moves a networked view whose Transform reaches B;
# the peer's buffered RPC runs at A and B, and a late client C, joining
# while the peer is still there, gets it from A's buffer. A view A moves every frame reaches B at most 15 times a
# second, and goes on reaching B after C has left. Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; peer="$5"
rm -rf "$bundle" "$bundle"-a "$bundle"-b "$bundle"-c
"$content" --out "$bundle" "$source/Content/builtin" "$source/Content/network-sync" > "$bundle-content.log" 2>&1 \
  || { cat "$bundle-content.log"; echo "content build failed"; exit 1; }

alog="$bundle-a.log"; blog="$bundle-b.log"; clog="$bundle-c.log"
apid=""; bpid=""; cpid=""; ppid=""
finish() {
  for pid in $apid $bpid $cpid $ppid; do kill -KILL "$pid" 2> /dev/null; done
  echo "--- A"; cat "$alog"; echo "--- B"; cat "$blog" 2> /dev/null; echo "--- C"; cat "$clog" 2> /dev/null
  echo "$1"; exit 1
}
. "$(dirname "$0")/NetworkCaseWaits.sh"

XDG_DATA_HOME="$bundle-a" "$player" --bundle "$bundle" --headless --frames 1000000 -networkServer 0 > "$alog" 2>&1 &
apid=$!
port=$(served_port "$alog") || finish "A did not start serving"
[ -n "$port" ] && [ "$port" -ne 0 ] || finish "A logged no port"

XDG_DATA_HOME="$bundle-b" "$player" --bundle "$bundle" --headless --frames 1000000 -networkConnect "127.0.0.1:$port" > "$blog" 2>&1 &
bpid=$!
wait_for "$blog" "Set player ID to 1" || finish "B got no player ID"
wait_for "$blog" "OnConnectedToServer" || finish "B's script did not hear OnConnectedToServer"
# The scene's disabled Twin view holds the Sweeper's ID 3: each player gives
# it the next free scene ID on load, with one line.
for log in "$alog" "$blog"; do
  [ "$(grep -c "Fixing invalid scene view ID SceneID: 3 Level Prefix: 0" "$log")" -eq 1 ] || finish "a player did not repair the Twin's view ID once"
done
wait_for "$alog" "Sent initalization to player 1" || finish "A did not initialise player 1"
wait_for "$alog" "OnPlayerConnected 1" || finish "A's script did not hear OnPlayerConnected 1"

# The peer stays connected until C has joined: a player's buffered calls go
# when it leaves.
"$peer" "$port" --linger > "$bundle-peer.log" 2>&1 &
ppid=$!
wait_for "$bundle-peer.log" "forged messages sent" || { cat "$bundle-peer.log"; finish "the test peer failed"; }
for line in "Dropped relayed message from 127.0.0.1:[0-9]*: it is not the proxy server" \
            "Dropped client initialisation from 127.0.0.1:[0-9]*: it is not the server we connected to" \
            "Sent initalization to player 2" \
            "Dropped client initialisation request from 127.0.0.1:[0-9]*: that address is already a player" \
            "Unhandled message 27 from 127.0.0.1:" \
            "Dropped state update for view 'SceneID: 1 Level Prefix: 0' from player 2: the view belongs to player 0" \
            "Dropped remove-RPCs request from 127.0.0.1:[0-9]*: it may only name its own calls on a server" \
            "Shout hi (1.0, 2.0, 3.0) from player 2 at 1.500" \
            "Dropped Network.Destroy of view 'SceneID: 1 Level Prefix: 0' from 127.0.0.1:[0-9]*: only its owner or the server may destroy it" \
            "Dropped Network.Instantiate from 127.0.0.1:[0-9]*: view ID AllocatedID: 0 is not one it may use" \
            "Added RPC '__RPCNetworkInstantiate' to buffer."; do
  wait_for "$alog" "$line" || finish "A did not log: $line"
done
# A's view, moved by A's script, reaches B: its full state, then updates.
wait_for "$alog" "Mover moved to 5.0" || finish "A's script did not move the view"
wait_for "$blog" "Mover seen at 5.0" || finish "B was not given the view's last position"
for x in 1.0 2.0 3.0 4.0; do
  grep -q "Mover moved to $x" "$alog" || finish "A skipped position $x"
done
# The server's script state reaches B through the scripts' own stream.
wait_for "$blog" "Counter read 5" || finish "B did not read the script's state"
# B hears the call from the server, with the caller's time.
wait_for "$blog" "Shout hi (1.0, 2.0, 3.0) from player 0 at 1.500" || finish "B did not run the relayed RPC"
# A's sweeping view takes a new height every frame; its states reach B at
# most 15 times a second, each height lagging A's clock by the same time
# (within one send period). The spread is taken over the middle 90% of the
# lags: under a loaded machine one stalled frame of either player delays a
# state by more than a period without anything being sent late.
sweeps() { grep -c "^Sweep seen" "$blog"; }
for _ in $(seq 1 3000); do [ "$(sweeps)" -ge 20 ] && break; sleep 0.01; done
[ "$(sweeps)" -ge 20 ] || finish "B was given too few of the sweeping view's states"
per_kilo=$(grep "^Sweep seen" "$blog" | awk '
  { if (NR == 1) first = $5; last = $5 }
  END { printf "%d", (NR - 1) / (last - first) * 1000 }')
spread=$(grep "^Sweep seen" "$blog" | awk '{ printf "%.6f\n", $5 - $3 }' | sort -g | awk '
  { lags[NR] = $1 }
  END { cut = int(NR * 0.05); printf "%.3f", lags[NR - cut] - lags[cut + 1] }')
period=$(awk 'BEGIN { printf "%.4f", 1 / 15 }')
[ "$per_kilo" -le 15500 ] || finish "B was sent $per_kilo states per 1000 s, more than 15 a second"
[ "$per_kilo" -ge 5000 ] || finish "B was sent only $per_kilo states per 1000 s"
awk -v s="$spread" -v p="$period" 'BEGIN { exit !(s <= p) }' || finish "B's heights lag A's by times $spread s apart"

# C joins late: the buffered call reaches it stamped when A sent it.
XDG_DATA_HOME="$bundle-c" "$player" --bundle "$bundle" --headless --frames 1000000 -networkConnect "127.0.0.1:$port" > "$clog" 2>&1 &
cpid=$!
wait_for "$clog" "Set player ID to 3" || finish "C got no player ID"
wait_for "$clog" "Shout hi (1.0, 2.0, 3.0) from player 0 at" || finish "C did not get the buffered RPC"
grep -q "Shout hi (1.0, 2.0, 3.0) from player 0 at 1.500" "$clog" && finish "C's buffered call kept the first call's time"
wait_for "$clog" "Mover seen at 5.0" || finish "C was not given the view's position"
kill -TERM "$cpid"
wait_gone "$cpid" || finish "C did not quit within 10 s"
wait "$cpid"; cstatus=$?
cpid=""
[ "$cstatus" -eq 0 ] || finish "C ended with $cstatus"
# C is gone: A sends it nothing more, and B's states carry on.
wait_for "$alog" "OnPlayerDisconnected 3" || finish "A did not hear C leave"
# The peer leaves, and its buffered calls with it.
kill -TERM "$ppid"
wait_gone "$ppid" || finish "the test peer did not quit within 10 s"
wait "$ppid"; pstatus=$?
ppid=""
[ "$pstatus" -eq 0 ] || { cat "$bundle-peer.log"; finish "the test peer ended with $pstatus"; }
wait_for "$alog" "Player ID 2" || finish "A did not see the test peer leave"
seen=$(sweeps)
for _ in $(seq 1 3000); do [ "$(sweeps)" -ge $((seen + 5)) ] && break; sleep 0.01; done
[ "$(sweeps)" -ge $((seen + 5)) ] || finish "B was sent no states after C left"
grep -q "OnPlayerDisconnected 1\|Player ID 1, IP" "$alog" && finish "A dropped B"
grep -q "OnDisconnectedFromServer" "$blog" && finish "B lost the session early"

kill -TERM "$apid"
wait_gone "$apid" || finish "A did not quit within 10 s"
wait "$apid"; astatus=$?
apid=""
wait_for "$blog" "The server has disconnected from the client. Most likely the server has shut down." || finish "B did not hear A quit"
wait_for "$blog" "OnDisconnectedFromServer 19" || finish "B's script did not hear OnDisconnectedFromServer"
kill -TERM "$bpid"
wait_gone "$bpid" || finish "B did not quit within 10 s"
wait "$bpid"; bstatus=$?
bpid=""
[ "$astatus" -eq 0 ] || finish "A ended with $astatus"
[ "$bstatus" -eq 0 ] || finish "B ended with $bstatus"
# The runs are clean but for A's eight drops, one line each.
failures='[Ff]ailed|[^_]error[: ]|Error:|[Ee]xception|[Ww]arning'
if grep -E "$failures" "$alog" "$blog" "$clog"; then finish "a player printed an error"; fi
drops=$(grep -cE "^(Dropped |Unhandled message )" "$alog")
[ "$drops" -eq 8 ] || finish "A logged $drops drops, not 8"
echo "--- A"; cat "$alog"; echo "--- B"; cat "$blog"; echo "--- C"; cat "$clog"
exit 0
