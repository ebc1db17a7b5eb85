#!/usr/bin/env bash
# For script-case set-ups: a small volume of its own for cases about full
# disks and read-only media. Mounts an empty tmpfs of the given size in KiB
# inside this run's Wine prefix, maps the drive letter to it and prints its
# Linux path. A second call for the same letter starts it afresh (a case that
# is run again gets the same empty volume). To make it read-only, fill it and
# then: mount -o remount,ro "<path>". wine_env_stop unmounts it.
#   tools/small_volume.sh <letter> <KiB>
set -euo pipefail
letter=${1,,}
size=$2
: "${WINEPREFIX:?run inside the Wine environment of tools/wine_env.sh}"
dir="$WINEPREFIX/kvx_volume_$letter"
mkdir -p "$dir"
if mountpoint -q "$dir"; then umount "$dir"; fi
mount -t tmpfs -o "size=${size}k,mode=0777" tmpfs "$dir"
ln -sfn "$dir" "$WINEPREFIX/dosdevices/$letter:"
printf '%s\n' "$dir"
