#!/usr/bin/env bash
# A scene's script loads an asset bundle that norva-content built and
# instantiates the prefab it holds; then the same bundle with its serialized
# file damaged fails its load with the load's own message while the player
# runs on:
#   RunBundleLoadCase.sh PLAYER CONTENT_TOOL SOURCE_DIR BUNDLE
set -u
player="$1"; content="$2"; source="$3"; bundle="$4"
rm -rf "$bundle"
"$content" --out "$bundle" "$source/Content/builtin" "$source/Tests/fixtures/script-game-base" "$source/Content/bundle-load" \
  || { echo "content build failed"; exit 1; }
[ -f "$bundle/Data/crate.bundle" ] || { echo "norva-content wrote no asset bundle"; exit 1; }
[ ! -e "$bundle/Data/CAB-6372617465" ] || { echo "the bundle's serialized file was left beside it"; exit 1; }

run() {
  timeout 60 "$player" --bundle "$bundle" --headless --frames 20 -bundleFile "$1" > "$2" 2>&1
  local status=$?
  cat "$2"
  [ "$status" -eq 0 ] || { echo "the player ended with $status"; exit 1; }
}

log="$bundle-good.log"
run "$bundle/Data/crate.bundle" "$log"
[ "$(grep -c 'Instantiated Crate(Clone) from the bundle (1 game object asked for)' "$log")" -eq 1 ] || { echo "the prefab was not instantiated once"; exit 1; }
if grep -E "[Ff]ailed|Exception|Script error|could not be|can't be loaded|Could not" "$log"; then
  echo "the good run printed an error"; exit 1
fi

# Bytes of the first data chunk (the serialized file) overwritten.
cp "$bundle/Data/crate.bundle" "$bundle/Data/broken.bundle"
printf '\377%.0s' $(seq 1 64) | dd of="$bundle/Data/broken.bundle" bs=1 seek=200 conv=notrunc 2> /dev/null
log="$bundle-broken.log"
run "$bundle/Data/broken.bundle" "$log"
grep -q "The AssetBundle '$bundle/Data/broken.bundle' can't be loaded because it was not built with the right version or build target." "$log" \
  || { echo "the damaged bundle did not fail with the load's message"; exit 1; }
[ "$(grep -c 'Bundle load failed' "$log")" -eq 1 ] || { echo "the script did not see the load fail"; exit 1; }
if grep -E "Exception|Instantiated" "$log"; then
  echo "the damaged bundle was used"; exit 1
fi
exit 0
