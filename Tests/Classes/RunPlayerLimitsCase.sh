#!/usr/bin/env bash
# A scene played under a limit the system enforces:
#   RunPlayerLimitsCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE memory|threads [ONCE [CONTENT...]]
# The scene is the first-run one unless CONTENT folders (under SOURCE_DIR)
# are given; ONCE, when not empty, is a text the log must hold exactly once
# (several texts are separated by "|", each held exactly once).
# memory:  3 GB of address space (ulimit -v 3000000), or
#          NORVA_ADDRESS_LIMIT_KB kilobytes.
# NORVA_LIMITS_FRAMES sets the frames played (30); NORVA_LIMITS_SHOTS, a
#          list of frames, has the player write their screenshots too (the
#          case then wants each of them written).
# NORVA_LIMITS_ONLY_ONCE=1: the ONCE line is the log's only warning or
#          error line.
# threads: so few processes that only a handful of threads can start
#          (ulimit -u); the limit does not bind root, so root runs the
#          player as a user id of its own.
# The player must end by itself with 0, or 1 after saying why, and never
# by a signal or a sanitizer's report.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; limit="$5"; once="${6:-}"
shift $(($# < 6 ? $# : 6))
folders=("$source/Content/builtin")
if [ $# -eq 0 ]; then folders+=("$source/Content/firstrun"); fi
for folder in "$@"; do folders+=("$source/$folder"); done
rm -rf "$bundle" "$bundle-data"
mkdir -p "$(dirname "$bundle")" "$bundle-data"
"$content" --out "$bundle" "${folders[@]}" > "$bundle.content.log" 2>&1 \
  || { cat "$bundle.content.log"; echo "the content builder failed"; exit 1; }

log="$bundle.log"
args=(--bundle "$bundle" --headless --frames "${NORVA_LIMITS_FRAMES:-30}" --fixed-dt 0.02)
shots="${NORVA_LIMITS_SHOTS:-}"
if [ -n "$shots" ]; then
  rm -rf "$bundle-shots"
  args+=(--screenshot-dir "$bundle-shots" --screenshot-frames "$shots")
fi
export XDG_DATA_HOME="$bundle-data" HOME="$bundle-data"
case "$limit" in
  memory)
    ( ulimit -v "${NORVA_ADDRESS_LIMIT_KB:-3000000}" && exec "$player" "${args[@]}" ) > "$log" 2>&1
    result=$?
    ;;
  threads)
    # The leak checker would need a thread of its own at the exit.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    threads=6
    if [ "$(id -u)" -eq 0 ]; then
      command -v setpriv > /dev/null || { echo "NORVA_SKIP: no setpriv to leave root"; exit 0; }
      # A user id no account has: its only processes are this player's threads.
      uid=$((61000 + $$ % 3000))
      chmod 0777 "$bundle-data"
      setpriv --reuid="$uid" --regid="$uid" --clear-groups --inh-caps=-all \
        bash -c 'ulimit -u "$0" && exec "$@"' "$threads" "$player" "${args[@]}" > "$log" 2>&1
      result=$?
    else
      running=$(ps -L -u "$(id -u)" --no-headers | wc -l)
      ( ulimit -u $((running + threads)) && exec "$player" "${args[@]}" ) > "$log" 2>&1
      result=$?
    fi
    ;;
  *)
    echo "unknown limit '$limit'"; exit 2 ;;
esac
cat "$log"
if grep -qE "AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:" "$log"; then echo "norva-player misbehaved"; exit 1; fi
if [ "$result" -ge 128 ]; then echo "norva-player ended by signal $((result - 128))"; exit 1; fi
case "$result" in
  0) ;;
  1) grep -qiE "error|could not|cannot|failed" "$log" || { echo "norva-player exited 1 without saying why"; exit 1; } ;;
  *) echo "norva-player exited $result"; exit 1 ;;
esac
onces=()
if [ -n "$once" ]; then IFS='|' read -ra onces <<< "$once"; fi
for text in "${onces[@]}"; do
  if [ "$(grep -cF -- "$text" "$log")" != 1 ]; then
    echo "the log does not hold '$text' exactly once"; exit 1
  fi
done
if [ ${#onces[@]} -gt 0 ] && [ "${NORVA_LIMITS_ONLY_ONCE:-}" = 1 ]; then
  # The engine ends every warning and error line with where it was raised.
  others=$(grep -aE "\((Error: [0-9]+ )?Filename: .* Line: [0-9]+\)|[^_]error[: ]|Error:|[Ee]xception|[Ww]arning|[Ff]ailed" "$log")
  for text in "${onces[@]}"; do others=$(printf '%s\n' "$others" | grep -vF -- "$text"); done
  if [ -n "$others" ]; then
    echo "the log holds warning or error lines besides '$once':"; echo "$others"; exit 1
  fi
fi
for frame in ${shots//,/ }; do
  [ -s "$bundle-shots/$(printf 'frame-%05u.png' "$frame")" ] || { echo "the screenshot of frame $frame was not written"; exit 1; }
done
if [ "$limit" = threads ] && ! grep -q "Could not create thread" "$log"; then
  echo "the limit let every thread start: nothing was tested"; exit 1
fi
exit 0
