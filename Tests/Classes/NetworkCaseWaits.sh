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
# Waits (at most 30 s) for the number a log line gives after TEXT, and
# prints it. The line is read only once the number is whole: a player's log
# line reaches the file in pieces, and a port read before its last digits
# arrive would be another port.
logged_number() {
  local found
  for _ in $(seq 1 3000); do
    found=$(tr '\n' '|' < "$1" 2> /dev/null | grep -o -- "$2[0-9][0-9]*[^0-9]" | head -1)
    if [ -n "$found" ]; then
      found=${found#"$2"}
      echo "${found%?}"
      return 0
    fi
    sleep 0.01
  done
  return 1
}
# Waits for a serving player's log to name its port, and prints it.
served_port() {
  logged_number "$1" "Network server running on 127.0.0.1 port "
}
