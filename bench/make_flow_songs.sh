#!/usr/bin/env bash
# Writes the folders bench_flows drops into the folder given: jpeg3000/, jpeg10000/
# and png4000/, each 20 short FLAC songs carrying the same front cover (a test
# pattern with noise, so it packs about as densely as a photograph: a 3000 × 3000
# JPEG of 2.4 MB, a 10000 × 10000 JPEG of 15 MB, a 4000 × 4000 PNG of 15 MB), titled
# in capitals (so each has a fix to reveal).
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
make_cover() {  # name side noise extra-args…
  local name=$1 side=$2 noise=$3
  shift 3
  [ -s "$name" ] || ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=${side}x${side}" \
    -vf "noise=alls=${noise}:allf=u" -frames:v 1 "$@" "$name"
}
make_cover c3000.jpg 3000 12 -q:v 2
make_cover c10000.jpg 10000 12 -q:v 3
make_cover c4000.png 4000 4 -pix_fmt rgb24
for kind in jpeg3000:c3000.jpg jpeg10000:c10000.jpg png4000:c4000.png; do
  dir=${kind%%:*}
  cover=${kind#*:}
  [ -s "$dir/20 Song.flac" ] && continue
  mkdir -p "$dir"
  ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=2 -i "$cover" -map 0:a -map 1:v \
    -c:a flac -c:v copy -disposition:v attached_pic -metadata:s:v comment="Cover (front)" \
    -metadata album="Night Drive" -metadata artist="Ada Lovelace" -metadata date=2025 "$dir/template.flac"
  for i in $(seq -w 1 20); do
    cp "$dir/template.flac" "$dir/$i Song.flac"
    metaflac --remove-tag=TITLE --set-tag="TITLE=SONG NUMBER $i" --set-tag="TRACKNUMBER=$i" "$dir/$i Song.flac"
  done
  rm "$dir/template.flac"
done
