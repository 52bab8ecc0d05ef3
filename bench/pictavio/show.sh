# The 12-photo show the slideshow benchmarks share; source it, do not run it.
#   make_show DIR        12 JPEG photos (1600x1200, every third 1200x1600), a 40 s
#                        MP3 and show.psp in DIR: mixed effects, 1 s transitions,
#                        2 s intervals, 36 s in all. PHOTOS=camera makes them
#                        like a phone's instead: 4032x3024 (3024x4032), with
#                        sensor grain, so each JPEG is several megabytes;
#                        PHOTOS=progressive makes those and rewrites them as
#                        progressive JPEGs (same pictures, no new loss) with
#                        the jpeg_progressive benchmark tool (JPEG_PROGRESSIVE
#                        names it; start_bench finds it in the build)
#   xfade_graph DIR W H  the same show as the fastest plain ffmpeg graph at W x H:
#                        each photo decoded once, fitted with scale+pad, held with
#                        loop and joined with xfade. Sets SHOW_INPUTS (the -i
#                        arguments), SHOW_GRAPH and SHOW_LAST (its output label).
#   start_bench BUILD W H  checks BUILD/bin/pictavio (sets PICTAVIO), makes WORK
#                        (removed on exit), the show in it and its graph at W x H
#   measure CMD...       runs CMD under /usr/bin/time -v; prints
#                        "<wall seconds> <CPU seconds> <peak KiB>"
#   median               the median of the numbers on its input

make_show() {
    local dir=$1 i size
    local wide=1600x1200 tall=1200x1600 grain=()
    if [ "${PHOTOS:-}" = camera ] || [ "${PHOTOS:-}" = progressive ]; then
        wide=4032x3024; tall=3024x4032; grain=(-vf "format=yuv420p,noise=alls=12:allf=u")
    fi
    local sources=(testsrc2 mandelbrot smptehdbars rgbtestsrc testsrc cellauto life yuvtestsrc testsrc2 mandelbrot
                   smptebars rgbtestsrc)
    for i in $(seq 0 11); do
        if (( i % 3 == 1 )); then size=$tall; else size=$wide; fi
        ffmpeg -v error -nostdin -f lavfi -i "${sources[$i]}=size=$size:rate=1" "${grain[@]}" \
            -frames:v 1 -q:v 3 -y "$dir/photo$i.jpg"
        if [ "${PHOTOS:-}" = progressive ]; then
            "$JPEG_PROGRESSIVE" "$dir/photo$i.jpg" "$dir/progressive.jpg"
            mv "$dir/progressive.jpg" "$dir/photo$i.jpg"
        fi
    done
    ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=40" -f lavfi -i "sine=frequency=660:duration=40" \
        -filter_complex "[0][1]amerge=inputs=2" -c:a libmp3lame -b:a 192k -y "$dir/music.mp3"
    local effects=(118 61 84 129 149 5 36 52 137 143 110 127)
    {
        printf '12|\r\n'
        for i in $(seq 0 11); do printf '%s\r\n%s|1*2!\r\n' "$dir/photo$i.jpg" "${effects[$i]}"; done
        printf '1\r\n%s\r\n' "$dir/music.mp3"
        for i in $(seq 0 11); do printf '0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||\r\n'; done
    } > "$dir/show.psp"
}

# Photo k is held for 4 s (the first for 3 s), with 1 s xfades: 36 s in all.
xfade_graph() {
    local dir=$1 w=$2 h=$3 i k frames
    local xfades=(fade wipeleft circleopen slideleft radial wiperight diagtl circleclose horzopen dissolve smoothleft)
    SHOW_INPUTS=()
    SHOW_GRAPH=""
    for i in $(seq 0 11); do
        SHOW_INPUTS+=(-i "$dir/photo$i.jpg")
        frames=$(( i == 0 ? 75 : 100 ))
        SHOW_GRAPH+="[$i:v]scale=$w:$h:force_original_aspect_ratio=decrease,pad=$w:$h:(ow-iw)/2:(oh-ih)/2,setsar=1,"
        SHOW_GRAPH+="format=yuv420p,loop=loop=$((frames - 1)):size=1:start=0,setpts=N/25/TB[v$i];"
    done
    SHOW_LAST="v0"
    for k in $(seq 1 11); do
        SHOW_GRAPH+="[$SHOW_LAST][v$k]xfade=transition=${xfades[$((k - 1))]}:duration=1:offset=$(( 3 * k - 1 ))[x$k];"
        SHOW_LAST="x$k"
    done
    SHOW_GRAPH=${SHOW_GRAPH%;}
}

start_bench() {
    local build=$1 w=$2 h=$3
    export PATH=/usr/bin:$PATH
    PICTAVIO="$build/bin/pictavio"
    [ -x "$PICTAVIO" ] || { echo "build the pictavio target first ($PICTAVIO)" >&2; exit 1; }
    JPEG_PROGRESSIVE="$build/bin/jpeg_progressive"
    if [ "${PHOTOS:-}" = progressive ] && [ ! -x "$JPEG_PROGRESSIVE" ]; then
        echo "build the jpeg_progressive target first ($JPEG_PROGRESSIVE)" >&2; exit 1
    fi
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
    make_show "$WORK"
    xfade_graph "$WORK" "$w" "$h"
}

measure() {
    local log="$WORK/measure.log"
    /usr/bin/time -v "$@" >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s }
                /User time \(seconds\)/ { cpu += $2 }
                /System time \(seconds\)/ { cpu += $2 }
                /Maximum resident set size/ { rss = $2 }
                END { print wall, cpu, rss }' "$log"
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs OURS and FFMPEG (arrays) RUNS times in turn and prints each run and the
# medians of wall time, CPU time and peak memory, with our share of each.
# $1 and $2: the outputs the two commands write (durations and sizes shown).
side_by_side() {
    local ours_out=$1 ffmpeg_out=$2 r wall cpu rss
    local ours_wall="" ours_cpu="" ours_rss="" ffmpeg_wall="" ffmpeg_cpu="" ffmpeg_rss=""
    for ((r = 1; r <= RUNS; r++)); do
        read -r wall cpu rss <<<"$(measure "${OURS[@]}")"
        ours_wall+="$wall "; ours_cpu+="$cpu "; ours_rss+="$rss "
        echo "run $r pictavio: ${wall}s wall, ${cpu}s CPU, peak ${rss} KiB"
        read -r wall cpu rss <<<"$(measure "${FFMPEG[@]}")"
        ffmpeg_wall+="$wall "; ffmpeg_cpu+="$cpu "; ffmpeg_rss+="$rss "
        echo "run $r ffmpeg:   ${wall}s wall, ${cpu}s CPU, peak ${rss} KiB"
    done
    local ow fw oc fc orss frss
    ow=$(echo "$ours_wall" | median); fw=$(echo "$ffmpeg_wall" | median)
    oc=$(echo "$ours_cpu" | median); fc=$(echo "$ffmpeg_cpu" | median)
    orss=$(echo "$ours_rss" | median); frss=$(echo "$ffmpeg_rss" | median)
    facts() { ffprobe -v error -show_entries format=duration,size -of csv=p=0 "$1"; }
    echo "outputs (seconds, bytes): pictavio $(facts "$ours_out"), ffmpeg $(facts "$ffmpeg_out")"
    echo "median wall: pictavio ${ow}s, ffmpeg ${fw}s, ratio $(echo "scale=3; $ow / $fw" | bc)"
    echo "median CPU:  pictavio ${oc}s, ffmpeg ${fc}s, ratio $(echo "scale=3; $oc / $fc" | bc)"
    echo "median peak memory: pictavio $((${orss%.*} / 1024)) MiB, ffmpeg $((${frss%.*} / 1024)) MiB"
}
