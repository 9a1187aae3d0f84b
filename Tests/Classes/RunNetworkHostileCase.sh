#!/usr/bin/env bash
# A server and a client player on 127.0.0.1 under attack by a hostile peer:
#   RunNetworkHostileCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE TEST_PEER [reconnects]
# With "reconnects" it runs the reconnect loop only (a long row, which the
# play stage runs), else every other row.
# A serves the network-sync scene; a peer joins first (player 1, whose first
# view ID 0 is the number the prefab's own view holds) and instantiates with
# it, which A must accept; then B joins. A's resident memory is read over a
# quiet stretch, and a reconnect loop of thousands of connections leaves it
# where it was. A peer floods a real RPC with its right arguments for 4 s
# (50,000 a second): A runs and passes on no more than its budget, writes a
# few dozen lines, and B is sent states throughout. Then the peer
# (network_test_peer --hostile) opens
# six connections that never handshake, each sending an 8 MB message, joins
# a player that watches what A passes on, and joins three times in turn,
# flooding every kind of message a player can send: the kit's event ids as
# data, messages forging their sender or owner, the engine's other ids and
# calls, 900 KB buffered calls, a host-list table of a million bytes, junk,
# clones past the budget; the first time also 10,000 clones of one view ID
# and 4 s of a real RPC with wrong arguments. A later player then forges a
# destroy. A must obey none of it: no script hears a failure or a
# disconnect, B stays player 1, one view ID makes one clone and the
# reconnects make no more clones; states and calls go on reaching B; A's
# memory stays within 10% of the quiet stretch and A writes a few dozen
# lines for all of it, the later player's refusal among them. Players from
# many loopback addresses in turn make clones and leave: the clones left
# alive stay bounded, and a player from an address that left clones behind
# still makes one. Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; peer="$5"; rows="${6:-attack}"
rm -rf "$bundle" "$bundle"-a "$bundle"-b
"$content" --out "$bundle" "$source/Content/builtin" "$source/Content/network-sync" > "$bundle-content.log" 2>&1 \
  || { cat "$bundle-content.log"; echo "content build failed"; exit 1; }

alog="$bundle-a.log"; blog="$bundle-b.log"; plog="$bundle-peer.log"
apid=""; bpid=""; ppid=""
finish() {
  for pid in $apid $bpid $ppid; do kill -KILL "$pid" 2> /dev/null; done
  echo "--- A"; cat "$alog"; echo "--- B"; tail -50 "$blog" 2> /dev/null; echo "--- peer"; cat "$plog" 2> /dev/null
  echo "$1"; exit 1
}
. "$(dirname "$0")/NetworkCaseWaits.sh"
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2> /dev/null || echo 0; }
# The most resident memory of the process over the seconds, in kB.
peak_rss() {
  local most=0 now
  for _ in $(seq 1 $(($2 * 20))); do
    now=$(rss "$1"); [ "${now:-0}" -gt "$most" ] && most=$now
    sleep 0.05
  done
  echo "$most"
}

# The sanitizer keeps freed memory back for a while (256 MB by default),
# which a player returns at once: with a small quarantine the resident
# memory is the player's own.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=4" \
  XDG_DATA_HOME="$bundle-a" "$player" --bundle "$bundle" --headless --frames 1000000 -networkServer 0 > "$alog" 2>&1 &
apid=$!
port=$(served_port "$alog") || finish "A did not start serving"
[ -n "$port" ] && [ "$port" -ne 0 ] || finish "A logged no port"
# The first player may instantiate with its first view ID.
"$peer" "$port" --first > "$plog-first" 2>&1 || { cat "$plog-first"; finish "the first player's peer failed"; }
grep -q "^first player instantiated view ID 0$" "$plog-first" || finish "the first player's first view ID was not 0"
wait_for "$alog" "Added RPC '__RPCNetworkInstantiate' to buffer." || finish "A did not accept the first player's Network.Instantiate"
grep -q "is held by a live view" "$alog" && finish "A took the prefab's own view for a live one"
wait_for "$alog" "OnPlayerDisconnected 1" || finish "the first player did not leave"
XDG_DATA_HOME="$bundle-b" "$player" --bundle "$bundle" --headless --frames 1000000 -networkConnect "127.0.0.1:$port" > "$blog" 2>&1 &
bpid=$!
wait_for "$blog" "Set player ID to 2" || finish "B got no player ID"
wait_for "$alog" "OnPlayerConnected 2" || finish "A's script did not hear OnPlayerConnected 2"
sweeps() { grep -c "^Sweep seen" "$blog"; }
for _ in $(seq 1 3000); do [ "$(sweeps)" -ge 20 ] && break; sleep 0.01; done
[ "$(sweeps)" -ge 20 ] || finish "B was given too few of the sweeping view's states"

quiet=$(peak_rss "$apid" 4)

# The reconnect rows: a loop of 3,000 connections, while the managed heap is
# as the session left it: A's memory stays where it was, within a few MB (each connection's work
# once left some 3 kB of garbage the collector did not take for some 15 MB),
# and its lines come at the address's rate.
if [ "$rows" = reconnects ]; then
loop_before=$quiet
loop_from=$(wc -l < "$alog")
"$peer" "$port" --reconnects 3000 > "$plog-loop" 2>&1 || { cat "$plog-loop"; finish "the reconnect loop failed"; }
cat "$plog-loop"
loop_after=$(peak_rss "$apid" 2)
loop_lines=$(tail -n +"$((loop_from + 1))" "$alog" | grep -cE "127\.0\.0\.1|more lines caused|scope|[Ii]nitial state")
echo "A's resident memory over the reconnect loop: $loop_before kB before, $loop_after kB after; $loop_lines lines of its sessions"
[ "$loop_after" -le $((loop_before + 4096)) ] || finish "a reconnect loop of 3000 connections grew A from $loop_before kB to $loop_after kB"
[ "$loop_lines" -le 200 ] || finish "A wrote $loop_lines lines for 3000 connections' sessions"
else

# A real RPC with its right arguments, 50,000 a second for 4 s: A runs it
# and passes it on within the budget, and its states keep reaching B.
flood_from=$(wc -l < "$alog"); bflood_from=$(wc -l < "$blog")
"$peer" "$port" --flood 4 > "$plog-flood" 2>&1 || { cat "$plog-flood"; finish "the flooding peer failed"; }
cat "$plog-flood"
sleep 0.5
flood_lines=$(tail -n +"$((flood_from + 1))" "$alog" | grep -v "^(Filename\|^NorvaEngine\|^NetworkSync\|^ *$" | wc -l)
shouts_run=$(tail -n +"$((flood_from + 1))" "$alog" | grep -c "^Shout hi (1.0, 2.0, 3.0) from player [1-9]")
shouts_passed=$(tail -n +"$((bflood_from + 1))" "$blog" | grep -c "^Shout hi (1.0, 2.0, 3.0) from player 0")
gap=$(tail -n +"$((bflood_from + 1))" "$blog" | sed -n 's/^Sweep seen [0-9.]* at \([0-9.]*\)$/\1/p' \
      | awk 'NR > 1 && $1 - last > most { most = $1 - last } { last = $1 } END { printf "%.3f", most + 0 }')
echo "The flood: A ran $shouts_run calls and passed $shouts_passed on, wrote $flood_lines lines; B's longest wait for a state $gap s"
[ "$shouts_run" -ge 1 ] && [ "$shouts_run" -le 60 ] || finish "A ran $shouts_run of the flood's calls, beyond its budget of 10 a second"
[ "$shouts_passed" -le 60 ] || finish "A passed $shouts_passed of the flood's calls on to B"
[ "$flood_lines" -le 100 ] || finish "A wrote $flood_lines lines for the flood, more than a few dozen"
awk -v g="$gap" 'BEGIN { exit !(g > 0 && g <= 0.5) }' || finish "B waited $gap s for a state during the flood"

before=$(wc -l < "$alog")
"$peer" "$port" --hostile > "$plog" 2>&1 &
ppid=$!
hostile=$(peak_rss "$apid" 4)
for _ in $(seq 1 600); do kill -0 "$ppid" 2> /dev/null || break; now=$(rss "$apid"); [ "$now" -gt "$hostile" ] && hostile=$now; sleep 0.05; done
wait "$ppid"; pstatus=$?
ppid=""
[ "$pstatus" -eq 0 ] || finish "the hostile peer ended with $pstatus"
# The connections that never handshook are dropped at A's deadline.
after=$(peak_rss "$apid" 7)
echo "A's resident memory: quiet $quiet kB, under attack at most $hostile kB, after $after kB"

# Nothing the peer sent was obeyed.
for line in "Dropped message [0-9]* from 127.0.0.1:[0-9]*: only the network kit makes it" "Unhandled message [0-9]* from 127.0.0.1:" \
            "Dropped Network.Destroy of view 'SceneID: 1 Level Prefix: 0' from 127.0.0.1:[0-9]*: only its owner or the server may destroy it"; do
  grep -q -- "$line" "$alog" || finish "A did not log: $line"
done
for line in "OnFailedToConnect" "Successfully performed NAT punchthrough" "Connected to " "OnPlayerDisconnected 2$" \
            "Player ID 2, IP" "Set player ID to 5" "Network.Destroy of view 'SceneID: 1 Level Prefix: 0' from .* destroyed"; do
  grep -q -- "$line" "$alog" && finish "A obeyed the hostile peer: $line"
done
grep -q "OnDisconnectedFromServer" "$blog" && finish "B lost the session"
# One view ID, one clone; each connection's budget holds.
grep -q "^watcher saw 1 instantiations after one view ID ten thousand times" "$plog" || finish "one view ID did not make exactly one clone"
clones=$(sed -n 's/^watcher saw \([0-9]*\) instantiations in all$/\1/p' "$plog")
[ -n "$clones" ] && [ "$clones" -le $((3 * 256)) ] || finish "the peer made ${clones:-no count of} clones over its reconnects, more than its budget of 256 each"
for line in "Dropped Network.Instantiate from 127.0.0.1:[0-9]*: view ID AllocatedID: [0-9]* is held by a live view" \
            "Dropped Network.Instantiate from 127.0.0.1:[0-9]*: player [0-9]* has 256 objects it instantiated alive already" \
            "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'Shout' of 'MoverReporter'."; do
  n=$(grep -c -- "$line" "$alog")
  [ "$n" -ge 1 ] && [ "$n" -le 3 ] || finish "A logged $n times: $line"
done
later=$(sed -n 's/^later peer port \([0-9]*\)$/\1/p' "$plog")
[ -n "$later" ] || finish "the later peer did not join"
grep -q "Dropped Network.Destroy of view 'SceneID: 1 Level Prefix: 0' from 127.0.0.1:$later: only its owner" "$alog" \
  || finish "A did not log the later peer's refusal"
grep -q "Added RPC 'Shout' to buffer" "$alog" && finish "A buffered a 900 KB call"
lines=$(tail -n +"$((before + 1))" "$alog" | grep -cE "127\.0\.0\.1|[Dd]ropped|[Uu]nhandled|more lines caused|[Ff]ailed|Network\.Instantiate|RPC")
echo "A wrote $lines lines about the attack"
# About one line for each kind of message refused (the sweep sends some
# thirty), fewer for each reconnect, and the session's own lines at the
# content's debug level: a few dozen, where a line a message was millions.
[ "$lines" -le 60 ] || finish "A wrote $lines lines about the attack, more than a few dozen"

# Players from many loopback addresses, 100 clones each: the clones left
# alive stay within the departed players' share, and a player from the
# address earlier players left clones at still makes one.
"$peer" "$port" --addresses 12 > "$plog-addresses" 2>&1 || { cat "$plog-addresses"; finish "the peer of many addresses failed"; }
cat "$plog-addresses"
held=$(sed -n 's/^watcher holds \([0-9]*\) clones after.*/\1/p' "$plog-addresses")
[ -n "$held" ] && [ "$held" -le $((2 * 256)) ] || finish "players of many addresses left ${held:-no count of} clones alive, more than the departed players' share"
grep -q "^last player from 127.0.0.1 made 1 clones" "$plog-addresses" || finish "what earlier players left locked a later player out"
# States and calls go on reaching B.
seen=$(sweeps)
for _ in $(seq 1 3000); do [ "$(sweeps)" -ge $((seen + 5)) ] && break; sleep 0.01; done
[ "$(sweeps)" -ge $((seen + 5)) ] || finish "B was sent no states after the attack"
grep -q "Shout hi (1.0, 2.0, 3.0) from player 0" "$blog" || finish "B was passed no call"
# Memory stays bounded.
awk -v q="$quiet" -v h="$hostile" -v a="$after" 'BEGIN { exit !(h <= q * 1.10 && a <= q * 1.10) }' \
  || finish "A's resident memory grew beyond 10% of its quiet $quiet kB (at most $hostile kB, after $after kB)"
fi

kill -TERM "$bpid"; wait_gone "$bpid" || finish "B did not quit within 10 s"
wait "$bpid"; bstatus=$?; bpid=""
kill -TERM "$apid"; wait_gone "$apid" || finish "A did not quit within 10 s"
wait "$apid"; astatus=$?; apid=""
[ "$astatus" -eq 0 ] || finish "A ended with $astatus"
[ "$bstatus" -eq 0 ] || finish "B ended with $bstatus"
[ "$rows" = reconnects ] && exit 0
echo "--- A (from the attack on)"; tail -n +"$((before + 1))" "$alog"; echo "--- peer"; cat "$plog"
exit 0
