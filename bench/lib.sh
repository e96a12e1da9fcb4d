# shellcheck shell=bash
# Shared by bench/run, bench/experiment and bench/compare: helpers, and (setup_bench) the work
# folder, the signal and the start of the real program in a fresh program folder inside the
# test environment (tests/env/run with SORVANE_COMPOSITOR=1), the probe's snapshots and one
# sampling window.
#
# The caller sets ROOT, BUILD and SECONDS_PER_WINDOW before sourcing.

note() { echo "bench: $*" >&2; }

wait_for() { # seconds, command...
    local limit=$(($1 * 10))
    shift
    for ((n = 0; n < limit; n++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# key=value lookups: value KEY FILE (the last line with the key), field KEY LINE.
value() { [ -e "$2" ] || return 0; awk -F= -v k="$1" '$1 == k { v = $2 } END { print v }' "$2"; }
field() { tr ' ' '\n' <<<"$2" | awk -F= -v k="$1" '$1 == k { print $2 }'; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Makes the work folder (removed at exit unless BENCH_KEEP=1), copies the program, makes the
# signal and finds the environment's servers. METER_BINARY is the copy start_meter runs.
STARTED=()
setup_bench() {
    WORK="$(mktemp -d /tmp/sorvane-bench.XXXXXX)"
    trap cleanup EXIT INT TERM
    # The program is copied once: a rebuild during the run must not change what is measured.
    cp "$BUILD/sorvane" "$WORK/sorvane.bin"
    METER_BINARY="$WORK/sorvane.bin"
    PROBE="$BUILD/bench/libsorvane_bench_probe.so"

    # Where the meter window goes (pre-seeded, so the first-start tip does not appear) and the
    # region of it that the start-up watcher looks at (inside the gauges at the default size).
    LEFT=100
    TOP=100
    REGION=(110 110 600 160)

    # The music-like signal: six tones over both channels, their mix's level swelling at 3 Hz.
    sox -n -r 48000 -c 2 -b 16 "$WORK/music.wav" \
        synth 90 sine 220 sine 330 synth 90 sine mix 440 sine mix 554 \
        synth 90 sine mix 110 sine mix 165 synth 90 sine amod 3 50 gain -n -3

    # The environment's own servers (children of tests/env/run, the caller's parent): what the
    # meter's drawing and metering cost them is reported beside the tree's figure.
    SERVERS=()
    local pid
    for server in Xvfb:xvfb xcompmgr:compositor; do
        pid="$(pgrep -P "$PPID" -x "${server%%:*}" || true)"
        [ -n "$pid" ] && SERVERS+=("${server##*:}=$pid")
    done
    [ -n "${SORVANE_PULSE_PID:-}" ] && SERVERS+=("pulse=$SORVANE_PULSE_PID")
    # Under PipeWire the pulse server above is its protocol server; the graph runs here.
    if [ -n "${SORVANE_PIPEWIRE_PID:-}" ]; then
        SERVERS+=("pipewire=$SORVANE_PIPEWIRE_PID")
    fi
}

cleanup() {
    local status=$?
    for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
        kill "${STARTED[i]}" 2>/dev/null || true
    done
    if [ "${BENCH_KEEP:-0}" = 1 ]; then
        echo "bench: work folder kept: $WORK" >&2
    else
        rm -rf "$WORK"
    fi
    exit "$status"
}

# MUSIC_ARGS: more paplay arguments, such as the device or the client name to play as.
MUSIC_ARGS=()
MUSIC_PID=""
start_music() {
    paplay "${MUSIC_ARGS[@]}" "$WORK/music.wav" &
    MUSIC_PID=$!
    STARTED+=("$MUSIC_PID")
}
stop_music() {
    kill "$MUSIC_PID" 2>/dev/null || true
    wait "$MUSIC_PID" 2>/dev/null || true
}

# start_meter NAME ANIMATE PROBE(1|0): a fresh program folder with a copy of METER_BINARY,
# launched under the start-up watcher; returns once the gauges show. METER_ENV (VAR=VALUE
# words) goes into the program's environment; METER_SOURCE, when set, is what it meters;
# METER_INI (lines) ends its vu.ini, such as a [Meter] group. Sets METER_DIR, METER_PID.
METER_ENV=()
METER_SOURCE=""
METER_STARTUP=()
METER_INI=()
METER_DIR=""
METER_PID=""
WATCHER_PID=""
start_meter() {
    METER_DIR="$WORK/$1"
    mkdir -p "$METER_DIR"
    cp "$METER_BINARY" "$METER_DIR/sorvane"
    printf '[Position]\nLeft=%s\nTop=%s\n[Startup]\nAnimateSilence=%s\n' \
        "$LEFT" "$TOP" "$2" >"$METER_DIR/vu.ini"
    # More [Startup] options (KEY=VALUE words), such as the burn-in guard's.
    [ ${#METER_STARTUP[@]} -gt 0 ] && printf '%s\n' "${METER_STARTUP[@]}" >>"$METER_DIR/vu.ini"
    [ -n "$METER_SOURCE" ] && printf '[Audio]\nSource=%s\n' "$METER_SOURCE" >>"$METER_DIR/vu.ini"
    [ ${#METER_INI[@]} -gt 0 ] && printf '%s\n' "${METER_INI[@]}" >>"$METER_DIR/vu.ini"
    launch_meter "$3" first_frame program
}
# restart_meter NAME PROBE(1|0): the meter of a folder that ran before, started again as every
# start after the first finds it (skins unpacked, settings kept); its start-up in
# first_frame_later.txt.
restart_meter() {
    METER_DIR="$WORK/$1"
    launch_meter "$2" first_frame_later program_later
}
# launch_meter PROBE(1|0) OUT LOG: starts METER_DIR's program under the start-up watcher, which
# writes OUT.txt; LOG.log is the program's.
launch_meter() {
    local preload=() out="$METER_DIR/$2.txt"
    if [ "$1" = 1 ]; then
        preload=(SORVANE_BENCH_PROBE="$METER_DIR/probe.txt" LD_PRELOAD="$PROBE")
    fi
    rm -f "$METER_DIR/pid"
    "$BUILD/bench/bench_first_frame" "${REGION[@]}" 20 "$METER_DIR/pid" "$METER_DIR/$3.log" \
        -- /usr/bin/env "${preload[@]}" "${METER_ENV[@]}" "$METER_DIR/sorvane" >"$out" &
    WATCHER_PID=$!
    STARTED+=("$WATCHER_PID")
    wait_for 10 test -s "$METER_DIR/pid" || { note "the program did not start"; exit 1; }
    METER_PID="$(cat "$METER_DIR/pid")"
    STARTED+=("$METER_PID")
    # A build that loads its page from a file (the one before the native page, in bench/compare)
    # deletes the file once the page has loaded.
    if ! wait_for 30 sh -c "grep -q first_frame_ms '$out' && [ ! -e '$METER_DIR/vu.xts' ]"; then
        note "the meter did not show its gauges; its log:"
        cat "$METER_DIR/$3.log" >&2
        exit 1
    fi
}
stop_meter() {
    local children
    children="$(pgrep -P "$METER_PID" || true)"
    kill "$METER_PID" 2>/dev/null || true
    wait "$WATCHER_PID" 2>/dev/null || true
    # Whatever the program started ends with it; the next run must not share the machine with it.
    for child in $children; do
        wait_for 10 sh -c "! kill -0 $child" || kill "$child" 2>/dev/null || true
    done
}

# One probe line, appended to probe.txt from the program's main loop.
snapshot() {
    local before=0
    [ -e "$METER_DIR/probe.txt" ] && before="$(wc -l <"$METER_DIR/probe.txt")"
    kill -WINCH "$METER_PID"
    wait_for 10 sh -c "[ -e '$METER_DIR/probe.txt' ] && \
            [ \$(wc -l < '$METER_DIR/probe.txt') -gt $before ]" ||
        { note "the probe did not answer"; exit 1; }
    tail -1 "$METER_DIR/probe.txt"
}

# measure: samples the running meter (started with the probe) for one window; writes
# usage.txt (bench_tree_usage) and rates.txt (the probe's counters as rates over the window).
measure() {
    local a b
    a="$(snapshot)"
    "$BUILD/bench/bench_tree_usage" "$SECONDS_PER_WINDOW" "$METER_PID" "${SERVERS[@]}" \
        >"$METER_DIR/usage.txt"
    b="$(snapshot)"
    rates "$a" "$b" >"$METER_DIR/rates.txt"
}

# rates LINE_A LINE_B: the probe's counters between two snapshots, per second and per frame.
rates() {
    local a="$1" b="$2" dt
    dt="$(awk -v a="$(field mono_ns "$a")" -v b="$(field mono_ns "$b")" 'BEGIN { print (b - a) / 1e9 }')"
    for key in ticks view_repaints page_frames_left page_frames_right level_pokes; do
        awk -v k="$key" -v a="$(field "$key" "$a")" -v b="$(field "$key" "$b")" -v t="$dt" \
            'BEGIN { printf "%s_per_s=%.2f\n", k, (b - a) / t }'
    done
    # Drawing cost: per gauge frame, per frame pair (both gauges, as one tick draws them) and
    # as a share of one core over the window.
    awk -v a="$(field page_draw_ns "$a")" -v b="$(field page_draw_ns "$b")" \
        -v fa="$(field page_frames_left "$a")" -v fb="$(field page_frames_left "$b")" \
        -v ga="$(field page_frames_right "$a")" -v gb="$(field page_frames_right "$b")" -v t="$dt" \
        'BEGIN { n = fb - fa + gb - ga; ns = b - a
            printf "draw_ms_per_frame=%.3f\n", (n > 0 ? ns / n / 1e6 : 0)
            printf "draw_ms_per_pair=%.3f\n", (n > 0 ? 2 * ns / n / 1e6 : 0)
            printf "draw_percent=%.2f\n", ns / 1e9 / t * 100 }'
}
