#!/usr/bin/env bash
# A server registers with a master server and reads its host list back, on
# 127.0.0.1, through the scripts' master-server API:
#   RunMasterServerCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE FAKE_MASTER
# The fake master server takes a kernel-given port; the player serves
# (-networkServer 0) and is pointed at the master (-masterServer). Its script
# registers once the server runs, asks for the hosts once the master named
# it, and logs each host of the reply. Another script pings 127.0.0.1 and
# logs the time (where this machine lets the process open no echo socket,
# the ping ends with that error and is not checked); the player is pointed at
# the fake's connection tester (-connectionTester), which connects back to the
# port the player serves on (the script reads status 2, reachable from
# outside) and then, asked by the script's NAT type test, reports a
# port-restricted cone (status 5). Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; master="$5"
rm -rf "$bundle" "$bundle"-data
"$content" --out "$bundle" "$source/Content/builtin" "$source/Content/master-server" > "$bundle-content.log" 2>&1 \
  || { cat "$bundle-content.log"; echo "content build failed"; exit 1; }

mlog="$bundle-master.log"; alog="$bundle-player.log"
mpid=""; apid=""
finish() {
  for pid in $apid $mpid; do kill -KILL "$pid" 2> /dev/null; done
  echo "--- master"; cat "$mlog"; echo "--- player"; cat "$alog" 2> /dev/null
  echo "$1"; exit 1
}
. "$(dirname "$0")/NetworkCaseWaits.sh"

# Emptied first: an earlier run's ports must not be read before the server writes its own.
: > "$mlog"
"$master" 40 > "$mlog" 2>&1 &
mpid=$!
wait_for "$mlog" "^port [0-9]" || finish "the master server did not start"
mport=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$mlog" | head -1)
wait_for "$mlog" "^tester port [0-9]" || finish "the connection tester did not start"
tport=$(sed -n 's/^tester port \([0-9]*\)$/\1/p' "$mlog" | head -1)

XDG_DATA_HOME="$bundle-data" "$player" --bundle "$bundle" --headless --frames 1000000 -networkServer 0 -masterServer "127.0.0.1:$mport" -connectionTester "127.0.0.1:$tport" > "$alog" 2>&1 &
apid=$!
port=$(served_port "$alog") || finish "the player did not start serving"
wait_for "$mlog" "^row 1 of 'NorvaSyncTest' from 127.0.0.1:$port" || finish "the master server got no registration from the player's port"
wait_for "$alog" "Master server event 3" || finish "the script did not hear that the registration succeeded"
wait_for "$mlog" "^answered a query for 'NorvaSyncTest'" || finish "the master server got no host-list query"
wait_for "$alog" "Master server event 4" || finish "the script did not hear that the host list came"
wait_for "$alog" "Host list of 1" || finish "the script did not read one host"
wait_for "$alog" "Host 'Sync room' of 'NorvaSyncTest' at [0-9][0-9.,]* port $port, 1 of [0-9]* players, comment 'first room'" \
  || finish "the script did not read the registered host back"
wait_for "$alog" "Ping to 127.0.0.1 done in \|Cannot open socket" || finish "the ping did not end"
if ! grep -q "Cannot open socket" "$alog"; then
  grep -q "Ping to 127.0.0.1 done in [0-9][0-9]* ms" "$alog" || finish "the ping to 127.0.0.1 got no time"
fi
wait_for "$mlog" "^tester got message 253 from 127.0.0.1:" || finish "the tester was asked for no test"
wait_for "$mlog" "^tester connected back to 127.0.0.1:$port\$" || finish "the tester did not connect back to the player's port"
wait_for "$alog" "Connection test status 2" || finish "the script did not read that the tester reached it"
wait_for "$mlog" "^tester got message 107 from 127.0.0.1:" || finish "the tester was asked for no NAT type"
wait_for "$alog" "NAT test status 5" || finish "the script did not read the NAT type the tester saw"
wait "$mpid" || finish "the master server did not end well"
mpid=""
kill -TERM "$apid" 2> /dev/null
wait_gone "$apid" || finish "the player did not stop"
apid=""
for line in "Connection test status -2" "NAT test status -2" "Timeout during connection test" "No connection tester address" "Failed to reach the master server" "Unknown message from master server" "Received malformed data" "Malformed data inside"; do
  grep -q -- "$line" "$alog" && finish "the player logged: $line"
done
exit 0
