# Sourced by the web end-to-end cases: start_test_web_server FOLDER LOG
# serves FOLDER on 127.0.0.1 at a port the kernel picks (python3's
# http.server) and sets $server (its process) and $port; it ends the case
# when the server does not come up within five seconds.
start_test_web_server() {
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" > "$2" 2>&1 &
  server=$!
  port=""
  for _ in $(seq 1 500); do
    port=$(sed -n 's/.*127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$2" | head -1)
    [ -n "$port" ] && break
    sleep 0.01
  done
  [ -n "$port" ] || { cat "$2"; kill "$server"; echo "the test server did not start"; exit 1; }
}
