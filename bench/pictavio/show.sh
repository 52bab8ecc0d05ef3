# The 12-photo show the slideshow benchmarks share; source it, do not run it.
#   make_show DIR        12 JPEG photos (1600x1200, every third 1200x1600), a 40 s
#                        MP3 and show.psp in DIR: mixed effects, 1 s transitions,
#                        2 s intervals, 36 s in all
#   xfade_graph DIR W H  the same show as the fastest plain ffmpeg graph at W x H:
#                        each photo decoded once, fitted with scale+pad, held with
#                        loop and joined with xfade. Sets SHOW_INPUTS (the -i
#                        arguments), SHOW_GRAPH and SHOW_LAST (its output label).

make_show() {
    local dir=$1 i size
    local sources=(testsrc2 mandelbrot smptehdbars rgbtestsrc testsrc cellauto life yuvtestsrc testsrc2 mandelbrot
                   smptebars rgbtestsrc)
    for i in $(seq 0 11); do
        if (( i % 3 == 1 )); then size=1200x1600; else size=1600x1200; fi
        ffmpeg -v error -nostdin -f lavfi -i "${sources[$i]}=size=$size:rate=1" -frames:v 1 -q:v 3 -y "$dir/photo$i.jpg"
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
