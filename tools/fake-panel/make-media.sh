#!/usr/bin/env bash
# Makes the fake panel's media into build/media/ (not committed): a 30 s HLS stream
# (hls/index.m3u8 and 2 s MPEG-TS segments) and a 30 s MP4 film (moov first), both
# H.264 + AAC at 320x180 and a low bit rate. Reproducible: synthetic sources, bit-exact
# flags and one encoder thread (x264 output differs from run to run with more). Writes
# into a scratch folder and swaps it in at the end, so a reader never sees half a set.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=build/media
tmp=$(mktemp -d build/media.tmp.XXXXXX 2>/dev/null || { mkdir -p build && mktemp -d build/media.tmp.XXXXXX; })
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hls"

common=(
  -hide_banner -loglevel error -nostdin -y
  -f lavfi -i "testsrc2=size=320x180:rate=25:duration=30"
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=30"
  -map 0:v -map 1:a -shortest
  -c:v libx264 -profile:v main -level 3.0 -pix_fmt yuv420p -preset veryfast -b:v 200k -maxrate 250k -bufsize 500k
  -g 50 -keyint_min 50 -sc_threshold 0 -threads 1
  -c:a aac -b:a 64k -ac 2
  -fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1
)

ffmpeg "${common[@]}" -movflags +faststart "$tmp/film.mp4"
ffmpeg "${common[@]}" -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_type mpegts \
  -hls_segment_filename "$tmp/hls/seg%03d.ts" "$tmp/hls/index.m3u8"

chmod 755 "$tmp"
touch "$tmp/.stamp"
rm -rf "$out"
# Another run may have swapped its own (identical) set in meanwhile: keep that one.
mv -T "$tmp" "$out" 2>/dev/null || [[ -f $out/.stamp ]]
