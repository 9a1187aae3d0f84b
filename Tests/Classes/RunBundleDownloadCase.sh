#!/usr/bin/env bash
# A script downloads an asset bundle norva-content built from a server this
# test starts on 127.0.0.1: the request streams the archive into a bundle
# load as it arrives, and the script still gets every byte:
#   RunBundleDownloadCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE
set -u
source "$(dirname "$0")/TestWebServer.sh"
player="$1"; content="$2"; source="$3"; bundle="$4"
command -v python3 > /dev/null || { echo "NORVA_SKIP: no python3 for the test server"; exit 0; }
rm -rf "$bundle" "$bundle-www" "$bundle-assets"
mkdir -p "$bundle-www"
"$content" --out "$bundle-assets" "$source/Content/builtin" "$source/Tests/fixtures/script-game-base" "$source/Content/bundle-load" \
  || { echo "content build of the asset bundle failed"; exit 1; }
cp "$bundle-assets/Data/crate.bundle" "$bundle-www/crate.bundle"
size=$(stat -c %s "$bundle-www/crate.bundle")
"$content" --out "$bundle" "$source/Content/builtin" "$source/Tests/fixtures/script-game-base" "$source/Content/web-fetch" \
  || { echo "content build failed"; exit 1; }

serverlog="$bundle-server.log"
start_test_web_server "$bundle-www" "$serverlog"

log="$bundle.log"
timeout 60 "$player" --bundle "$bundle" --headless --frames 150 -webFetchUrl "http://127.0.0.1:$port/crate.bundle" > "$log" 2>&1
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
cat "$log"
[ "$status" -eq 0 ] || { echo "the player ended with $status"; exit 1; }
[ "$(grep -c "Fetched $size bytes" "$log")" -eq 1 ] || { echo "the script did not get the bundle's $size bytes once"; exit 1; }
if grep -E "[Ff]ailed|Exception|Fetch refused|Script error|AssetBundle|Couldn't" "$log"; then
  echo "the run printed an error"; exit 1
fi
exit 0
