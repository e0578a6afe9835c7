# Shared by the shell tests of the Windows build.

# Waits until FILE holds a line matching PATTERN (at most 60 s: Wine starts slowly).
wait_for_line() {  # file pattern
    for _ in $(seq 1 600); do
        grep -qE "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
