#!/usr/bin/env bash
# A script fetching from a server this test starts on 127.0.0.1:
#   RunWebFetchCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE
# The server (python3's http.server on a port the kernel picks) serves a
# 1234-byte file; the scene's script downloads the address given after
# -webFetchUrl and logs the body's length. Every wait is bounded.
set -u
source "$(dirname "$0")/TestWebServer.sh"
player="$1"; content="$2"; source="$3"; bundle="$4"
command -v python3 > /dev/null || { echo "NORVA_SKIP: no python3 for the test server"; exit 0; }
rm -rf "$bundle" "$bundle-www"
mkdir -p "$bundle-www"
head -c 1234 /dev/zero | tr '\0' 'w' > "$bundle-www/body.txt"
"$content" --out "$bundle" "$source/Content/builtin" "$source/Tests/fixtures/script-game-base" "$source/Content/web-fetch" \
  || { echo "content build failed"; exit 1; }

serverlog="$bundle-server.log"
start_test_web_server "$bundle-www" "$serverlog"

log="$bundle.log"
timeout 60 "$player" --bundle "$bundle" --headless --frames 150 -webFetchUrl "http://127.0.0.1:$port/body.txt" > "$log" 2>&1
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
cat "$log"
[ "$status" -eq 0 ] || { echo "the player ended with $status"; exit 1; }
[ "$(grep -c 'Fetched 1234 bytes' "$log")" -eq 1 ] || { echo "the script did not log the body's length once"; exit 1; }
grep -q "GET /body.txt" "$serverlog" || { cat "$serverlog"; echo "the server saw no request"; exit 1; }
if grep -E "[Ff]ailed|Exception|Fetch refused|Script error|could not be instantiated" "$log"; then
  echo "the run printed an error"; exit 1
fi
exit 0
