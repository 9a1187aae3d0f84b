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
