#!/bin/sh
# Every picture the program's code names by file ("tabStar.png") is in the
# bundle the build makes, where UIImage::imageNamed looks: a name without
# its picture shows as an empty square on screen, and nothing else fails.
set -u
source=$1
bundle=$2
failures=0
names=$(grep -rhoE --include='*.cpp' --exclude-dir=tests '"[A-Za-z0-9_.-]+\.png"' \
            "$source/app" "$source/core" "$source/lattice" "$source/screens" "$source/social" \
            "$source/ads" "$source/charts" | tr -d '"' | sort -u)
[ -n "$names" ] || { echo "FAIL: no picture names found under $source"; exit 1; }
for name in $names; do
    [ -f "$bundle/$name" ] || { echo "FAIL: $name is named in the code but not built into $bundle"; failures=$((failures + 1)); }
done
exit $((failures > 0))
