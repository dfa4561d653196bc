# Sourced by the window's shell tests: a scratch folder, removed on every
# way out with the background processes recorded in pids, and in it a
# runtime folder "run" as a session has one (libwayland and Qt want it
# private).
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
run=$scratch/run
mkdir -m 700 "$run"
