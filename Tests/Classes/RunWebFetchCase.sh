#!/usr/bin/env bash
# A script fetching from a server this test starts on 127.0.0.1:
#   RunWebFetchCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE SERVER
# The server (the web tests' loopback server, on a port the kernel picks)
# answers /big?n=1234 with 1234 bytes; the scene's script downloads the
# address given after -webFetchUrl in a coroutine that yields the request,
# and logs the body's length once the engine resumes it; an endless body is
# refused at the download limit within bounded memory. Every wait is bounded.
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"; serve="$5"
rm -rf "$bundle"
"$content" --out "$bundle" "$source/Content/builtin" "$source/Tests/fixtures/script-game-base" "$source/Content/web-fetch" \
  || { echo "content build failed"; exit 1; }

serverlog="$bundle-server.log"
: > "$serverlog" # an earlier run's port must not be read before the server writes its own
"$serve" 90 > "$serverlog" 2>&1 &
server=$!
port=""
for _ in $(seq 1 500); do
  port=$(sed -n 's/^port \([0-9]*\)$/\1/p' "$serverlog" | head -1)
  [ -n "$port" ] && break
  sleep 0.01
done
[ -n "$port" ] || { cat "$serverlog"; kill "$server"; echo "the test server did not start"; exit 1; }

# measured LOG PEAK COMMAND...: runs COMMAND with its output in LOG and
# writes its peak resident memory in kB to PEAK.
measured() {
  python3 -c 'import resource, subprocess, sys
with open(sys.argv[1], "w") as log:
    status = subprocess.run(sys.argv[3:], stdout=log, stderr=subprocess.STDOUT).returncode
open(sys.argv[2], "w").write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
sys.exit(status)' "$@"
}

log="$bundle.log"
measured "$log" "$bundle.peak" timeout 60 "$player" --bundle "$bundle" --headless --frames 150 -webFetchUrl "http://127.0.0.1:$port/big?n=1234"
status=$?
# A run that ends while its download still trickles in quits at once: the
# shutdown ends the transfer instead of waiting for the server.
slowlog="$bundle-slow.log"
started=$(date +%s)
timeout 60 "$player" --bundle "$bundle" --headless --frames 20 -webFetchUrl "http://127.0.0.1:$port/slow?ms=40000" > "$slowlog" 2>&1
slowstatus=$?
took=$(( $(date +%s) - started ))
# An endless chunked body ends at the download limit (256 MiB): the run's
# peak resident memory exceeds the small fetch's by that limit and a small
# margin at most, where a growing array held twice the limit at its last
# growth.
endlesslog="$bundle-endless.log"
measured "$endlesslog" "$bundle-endless.peak" timeout 120 "$player" --bundle "$bundle" --headless --frames 1000 -webFetchUrl "http://127.0.0.1:$port/endless"
endlessstatus=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
cat "$log"
[ "$status" -eq 0 ] || { echo "the player ended with $status"; exit 1; }
[ "$(grep -c 'Fetched 1234 bytes' "$log")" -eq 1 ] || { echo "the script did not log the body's length once"; exit 1; }
grep -q "Fetch waited [0-9]* frames" "$log" || { echo "the coroutine did not finish"; exit 1; }
grep -q "^GET /big?n=1234$" "$serverlog" || { cat "$serverlog"; echo "the server saw no request"; exit 1; }
if grep -E "[Ff]ailed|Exception|Fetch refused|Fetch resumed before|Script error|could not be instantiated" "$log"; then
  echo "the run printed an error"; exit 1
fi
[ "$slowstatus" -eq 0 ] || { cat "$slowlog"; echo "the slow run ended with $slowstatus"; exit 1; }
[ "$took" -lt 20 ] || { echo "the slow run took ${took}s to quit"; exit 1; }
if grep -E "Fetched|[Ff]ailed|Exception|Script error" "$slowlog"; then
  echo "the slow run finished its fetch or printed an error"; exit 1
fi
[ "$endlessstatus" -eq 0 ] || { cat "$endlesslog"; echo "the endless run ended with $endlessstatus"; exit 1; }
grep -q "Fetch refused" "$endlesslog" || { cat "$endlesslog"; echo "the endless body was not refused"; exit 1; }
small=$(cat "$bundle.peak"); endless=$(cat "$bundle-endless.peak")
echo "peak resident memory: $small kB with a small body, $endless kB with an endless one"
# 256 MiB and a quarter more, in kB.
[ $((endless - small)) -le 327680 ] || { echo "the endless body cost $(( (endless - small) / 1024 )) MiB"; exit 1; }
exit 0
