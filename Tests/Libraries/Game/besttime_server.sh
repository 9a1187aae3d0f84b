# Sourced by the game's remote cases: start_besttime_server LOG [ARGS...]
# starts the tests' best-time service (besttime_server.py ARGS) in the
# background, logging to LOG, and sets $server (its process) and $port once
# it listens; it gives up after five seconds.
start_besttime_server() {
  # Emptied here, not only by the background job's redirection: that job may
  # start after the loop below has read an earlier run's port from the file.
  : > "$1"
  python3 "$(dirname "${BASH_SOURCE[0]}")/besttime_server.py" 100 "${@:2}" > "$1" 2>&1 &
  server=$!
  port=""
  for _ in $(seq 1 500); do
    port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$1" | head -1)
    [ -n "$port" ] && break
    sleep 0.01
  done
  [ -n "$port" ] || { cat "$1"; kill "$server"; echo "the test server did not start"; exit 1; }
}

# finish_besttime_run STATUS LOG SERVERLOG: after the player's run (its exit
# status and log), stops the service and shows what it answered; the test
# fails when the player did not end cleanly or its log holds an error.
finish_besttime_run() {
  sleep 0.5
  kill "$server" 2> /dev/null; wait "$server" 2> /dev/null
  cat "$3"
  [ "$1" -eq 0 ] || { cat "$2"; echo "the player ended with $1"; exit 1; }
  if grep -E "[Ee]xception|[^_]error[: ]|Error:|[Ff]ailed|could not be loaded" "$2"; then echo "the run printed an error"; exit 1; fi
}
