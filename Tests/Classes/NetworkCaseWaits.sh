# The bounded waits of the networked player cases, sourced by their scripts.
# Waits (at most 30 s) for a line in a log.
wait_for() {
  for _ in $(seq 1 3000); do
    grep -q -- "$2" "$1" 2> /dev/null && return 0
    sleep 0.01
  done
  return 1
}
# Waits (at most 10 s) for a process to end.
wait_gone() {
  for _ in $(seq 1 1000); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 0.01
  done
  return 1
}
# Waits for a serving player's log to name its port, and prints it.
served_port() {
  wait_for "$1" "Network server running on 127.0.0.1 port" || return 1
  sed -n 's/.*Network server running on 127.0.0.1 port \([0-9]*\).*/\1/p' "$1" | head -1
}
