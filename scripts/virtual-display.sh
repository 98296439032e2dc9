# A virtual X display for the editor tests, for scripts to source:
# start_virtual_display starts Xvfb on a display number that the server picks
# itself among the free ones (-displayfd), waits until it answers, exports
# DISPLAY, and stops that server (and no other) when the script exits. Runs
# side by side on one machine each get a server of their own.

virtual_display_pid=""

stop_virtual_display() {
    if [ -n "$virtual_display_pid" ]; then
        kill "$virtual_display_pid" 2>/dev/null || true
        wait "$virtual_display_pid" 2>/dev/null || true
        virtual_display_pid=""
    fi
}

start_virtual_display() {
    local number_file number="" attempt
    number_file="$(mktemp)"

    Xvfb -displayfd 3 -screen 0 1920x1600x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    virtual_display_pid=$!
    trap stop_virtual_display EXIT

    # The server writes its number, ended by a newline, once it takes connections.
    for attempt in $(seq 300); do
        if IFS= read -r number < "$number_file" && [[ "$number" =~ ^[0-9]+$ ]]; then
            break
        fi

        number=""
        kill -0 "$virtual_display_pid" 2>/dev/null || break
        sleep 0.1
    done

    rm -f "$number_file"

    if [ -z "$number" ]; then
        echo "Xvfb did not start" >&2
        stop_virtual_display
        return 1
    fi

    export DISPLAY=":$number"

    for attempt in $(seq 300); do
        if xdpyinfo >/dev/null 2>&1; then
            return 0
        fi

        kill -0 "$virtual_display_pid" 2>/dev/null || break
        sleep 0.1
    done

    echo "Xvfb on $DISPLAY does not answer" >&2
    stop_virtual_display
    return 1
}
