# The cases run by root on every file system of the matrix: what a
# replacement carries over, kills at random moments, runs at once, and the
# mounts that cannot take the new log. Sourced by replacement-filesystems.sh
# after lib.sh; $ref holds the logs and what they convert to.

made_text="出力ファイルの作成に失敗しました"
write_text="出力ファイルの書き込みに失敗しました"

# ---- what is carried over ----------------------------------------------------

carried=()

# One class of what a file has, before and after: "carried", "LOST", or
# "not settable here" when the file system refused it on the old file.
carry_class() {
    local label=$1 settable=$2 before=$3 after=$4
    if [ "$settable" = unlisted ]; then
        carry_row+=" $label=n/a(set,unlisted)"
    elif [ "$settable" != yes ]; then
        carry_row+=" $label=n/a"
    elif [ "$before" = "$after" ]; then
        carry_row+=" $label=kept"
    else
        carry_row+=" $label=LOST"
        echo "  FAIL $case_name: $label not carried over: '$before' became '$after'"
        case_failures=$((case_failures + 1))
    fi
}

# An old X.log with an owner, a mode, named entries in its ACL and
# attributes of both namespaces: each that the file system let us set must
# be on the new X.log.
carry_over() {
    local target=$1 dir=$2/carry nl
    nl=$(nolocks_flag "$target")
    begin "$target: attributes of the old X.log carried over"
    mkdir -p "$dir"
    cp "$ref/small.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    local f=$dir/X.log owner=no mode=no acl=no user=no trusted=no
    chown 61001:61002 "$f" 2>/dev/null && [ "$(stat -c %u:%g "$f")" = 61001:61002 ] && owner=yes
    chmod 0640 "$f" 2>/dev/null && [ "$(stat -c %a "$f")" = 640 ] && mode=yes
    setfacl -m u:61003:rw-,g:61004:r--,m::rw- "$f" 2>/dev/null && getfacl -cn "$f" 2>/dev/null | grep -q '^user:61003:' &&
        acl=yes
    setfattr -n user.tavimor -v kept "$f" 2>/dev/null && user=yes
    # ntfs-3g keeps trusted.* but lists no such name: nothing can carry
    # over what it cannot see.
    setfattr -n trusted.tavimor -v kept "$f" 2>/dev/null && trusted=unlisted &&
        getfattr -d -m '^trusted\.' "$f" 2>/dev/null | grep -q '^trusted\.tavimor=' && trusted=yes
    local before_mode before_owner before_acl before_user before_trusted
    before_mode=$(stat -c %a "$f")
    before_owner=$(stat -c %u:%g "$f")
    before_acl=$(getfacl -cn "$f" 2>/dev/null)
    before_user=$(getfattr -n user.tavimor --only-values "$f" 2>/dev/null)
    before_trusted=$(getfattr -n trusted.tavimor --only-values "$f" 2>/dev/null)

    convert $nl "$dir/X.txt"
    expect "converts (status $status: $(head -c 300 "$top/err"))" status_is 0
    expect "X.log has the new content" same_file "$f" "$ref/small.log"
    expect "no hidden file left" no_hidden "$dir"
    carry_row="$target:"
    carry_class mode "$mode" "$before_mode" "$(stat -c %a "$f")"
    carry_class owner/group "$owner" "$before_owner" "$(stat -c %u:%g "$f")"
    carry_class ACL "$acl" "$before_acl" "$(getfacl -cn "$f" 2>/dev/null)"
    carry_class user.* "$user" "$before_user" "$(getfattr -n user.tavimor --only-values "$f" 2>/dev/null)"
    carry_class trusted.* "$trusted" "$before_trusted" "$(getfattr -n trusted.tavimor --only-values "$f" 2>/dev/null)"
    carried+=("$carry_row")
    rm -rf "$dir"
    end
}

# ---- kills -------------------------------------------------------------------

catchable_signals="INT TERM HUP QUIT USR1 USR2 ALRM VTALRM PROF XCPU PIPE"

remove_hidden() { find "$1" -maxdepth 1 -name '.tavimor-*.tmp' -delete; }

# A conversion of tens of megabytes over an old X.log, ended by each signal
# at a random moment of a run: X.log is the old one or the new one, whole,
# and a signal that can be caught leaves no hidden file.
kill_loop() {
    local target=$1 dir=$2/kill nl
    nl=$(nolocks_flag "$target")
    begin "$target: killed at random moments, X.log whole"
    mkdir -p "$dir"
    cp "$ref/big.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    # The kills are spread over the time one whole run takes here.
    local start span
    start=$(milliseconds)
    convert $nl "$dir/X.txt"
    span=$(($(milliseconds) - start))
    expect "a whole run converts (status $status)" status_is 0
    expect "a whole run gives the new content" same_file "$dir/X.log" "$ref/big.log"
    remove_hidden "$dir"
    ((span < 10)) && span=10
    local round sig delay at left=0 stopped=0
    for round in 1 2; do
        for sig in KILL $catchable_signals KILL; do
            cp "$ref/old.log" "$dir/X.log"
            delay=$(((RANDOM * 32768 + RANDOM) % (span * 6 / 5 + 1)))
            kill_run "$sig" "$delay" "$dir/X.txt" $nl 2>/dev/null
            at="SIG$sig at $delay of $span ms"
            expect "$at: no hang" status_not 124
            expect "$at: X.log is the old or the new one, whole" \
                old_or_new "$dir/X.log" "$ref/old.log" "$ref/big.log"
            same_file "$dir/X.log" "$ref/old.log" && stopped=$((stopped + 1))
            if [ "$sig" = KILL ]; then
                # What SIGKILL leaves is for the next run to judge, and
                # nolocks_leftover judges it; this loop starts clean.
                [ -n "$(hidden_in "$dir")" ] && left=$((left + 1))
            else
                expect "$at: ended by it or done (status $status)" \
                    status_among 0 $((128 + $(kill -l "$sig")))
                expect "$at: no hidden file left" no_hidden "$dir"
            fi
            remove_hidden "$dir"
        done
    done
    # Kills that all came after the end would have shown nothing.
    echo "  note $case_name: $stopped of 24 runs stopped before their end," \
        "$left of 4 SIGKILLs left a hidden file"
    rm -rf "$dir"
    end
}

# kill_run SIGNAL DELAY LOG [--nolocks]: a run of LOG sent SIGNAL after
# DELAY milliseconds; sets status. Its standard error is the shell's notice
# of a job killed by a signal, which says nothing the status does not.
kill_run() {
    local pid
    converter_command ${4-}
    "${command_words[@]}" "$3" >/dev/null 2>"$top/err" &
    pid=$!
    sleep "$(($2 / 1000)).$(printf %03d $(($2 % 1000)))"
    kill -s "$1" "$pid" 2>/dev/null
    wait_bounded "$pid" 60
    status=$?
}

status_among() {
    local s
    for s in "$@"; do
        [ "$status" = "$s" ] && return 0
    done
    return 1
}

# Under the shim a SIGKILL leaves the hidden file that holds the content:
# the next run must keep it while it is fresh (its run may still be going
# on another machine) and remove it once it is a day old.
nolocks_leftover() {
    local dir=$1/leftover pid left tries=1000000
    begin "nolocks: a killed run's hidden file kept while fresh, removed once old"
    mkdir -p "$dir"
    cp "$ref/big.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    converter_command --nolocks
    "${command_words[@]}" "$dir/X.txt" >/dev/null 2>&1 &
    pid=$!
    # Builtins only: the hidden file may live for a few milliseconds.
    while ! compgen -G "$dir/.tavimor-*.tmp" >/dev/null && [ -e "/proc/$pid" ] && ((tries-- > 0)); do
        :
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    left=$(hidden_in "$dir")
    if [ -z "$left" ] || [ "$(echo "$left" | wc -l)" -gt 5 ]; then
        echo "  note $case_name: the killed run left $(echo "$left" | grep -c .) hidden files;" \
            "one is made by hand instead"
        remove_hidden "$dir"
        left=.tavimor-5eed0000cafe.tmp
        printf 'partial' >"$dir/$left"
    fi
    expect "X.log whole after SIGKILL" old_or_new "$dir/X.log" "$ref/old.log" "$ref/big.log"
    convert --nolocks "$dir/X.txt"
    expect "the next run converts (status $status)" status_is 0
    expect "the fresh leftover stays" test -e "$dir/$left"
    expect "nothing else is left" test "$(hidden_in "$dir")" = "$left"
    touch -d '2 days ago' "$dir/$left"
    convert --nolocks "$dir/X.txt"
    expect "the run after converts (status $status)" status_is 0
    expect "the leftover two days unchanged is removed" test ! -e "$dir/$left"
    expect "no hidden file left" no_hidden "$dir"
    rm -rf "$dir"
    end
}

# Under the shim the run ends, and makes no more than a handful of hidden
# names along the way (the shim counts them).
nolocks_names() {
    local dir=$1/names made
    begin "nolocks: completes, a handful of hidden names at most, none left"
    mkdir -p "$dir"
    cp "$ref/small.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    cp "$ref/small.txt" "$dir/Y.txt"
    : >"$nolocks_log"
    convert --nolocks "$dir/X.txt" "$dir/Y.txt"
    made=$(sort -u "$nolocks_log" | grep -c .)
    expect "no hang (status $status)" status_not 124
    expect "converts both, over a log and where none was (status $status)" status_is 0
    expect "X.log has the new content" same_file "$dir/X.log" "$ref/small.log"
    expect "Y.log has the new content" same_file "$dir/Y.log" "$ref/small.log"
    expect "at most 5 hidden names made ($made made)" test "$made" -le 5
    expect "no hidden file left ($(hidden_in "$dir" | grep -c .) left)" no_hidden "$dir"
    rm -rf "$dir"
    end
}

# ---- runs at once ------------------------------------------------------------

# start_run NAME ARG...: a bounded run in the background; its pid in
# runs[NAME], its errors in $top/err.NAME.
declare -A runs
start_run() {
    local name=$1
    shift
    "${command_words[@]}" "$@" >/dev/null 2>"$top/err.$name" &
    runs[$name]=$!
}

# errors_of NAME...: the first words the runs NAME... wrote on standard
# error, on one line.
errors_of() {
    local name
    for name in "$@"; do
        printf '%s: %s; ' "$name" "$(head -c 150 "$top/err.$name" | tr '\n' ' ')"
    done
}

finish_run() {
    wait_bounded "${runs[$1]}" 60
}

# Starts the runs named $1 on $2 and $3 on $4 at once and waits for both:
# their exit statuses in s1 and s2.
run_two_at_once() {
    start_run "$1" "$2"
    start_run "$3" "$4"
    finish_run "$1"; s1=$?
    finish_run "$3"; s2=$?
}

# Two runs at once on one log, and on two logs of one folder: both convert,
# and what is left is the logs, whole.
together() {
    local target=$1 dir=$2/together nl round s1 s2
    nl=$(nolocks_flag "$target")
    begin "$target: two runs at once, on one log and on two"
    mkdir -p "$dir"
    cp "$ref/big.txt" "$dir/X.txt"
    cp "$ref/big.txt" "$dir/Y.txt"
    converter_command $nl
    command_words=(timeout -k 5 60 "${command_words[@]}")
    for round in 1 2 3; do
        cp "$ref/old.log" "$dir/X.log"
        run_two_at_once one "$dir/X.txt" two "$dir/X.txt"
        expect "round $round, one log: both convert ($s1, $s2: $(errors_of one two))" \
            test "$s1$s2" = 00
        expect "round $round, one log: X.log new and whole" same_file "$dir/X.log" "$ref/big.log"
        expect "round $round, one log: no hidden file left" no_hidden "$dir"
        remove_hidden "$dir"

        cp "$ref/old.log" "$dir/X.log"
        cp "$ref/old.log" "$dir/Y.log"
        run_two_at_once one "$dir/X.txt" two "$dir/Y.txt"
        expect "round $round, two logs: both convert ($s1, $s2)" test "$s1$s2" = 00
        expect "round $round, two logs: X.log new" same_file "$dir/X.log" "$ref/big.log"
        expect "round $round, two logs: Y.log new" same_file "$dir/Y.log" "$ref/big.log"
        expect "round $round, two logs: no hidden file left" no_hidden "$dir"
        remove_hidden "$dir"
    done
    rm -rf "$dir"
    end
}

# One run through the bindfs view and one on the folder itself, at once:
# the two see one folder under two file systems, whose locks are not
# shared.
through_view_and_direct() {
    local real=$1/both view=$2/both round s1 s2
    begin "bindfs: one run through the view and one directly, at once"
    mkdir -p "$real"
    cp "$ref/big.txt" "$real/X.txt"
    converter_command
    command_words=(timeout -k 5 60 "${command_words[@]}")
    for round in 1 2 3 4 5 6; do
        cp "$ref/old.log" "$real/X.log"
        run_two_at_once view "$view/X.txt" direct "$real/X.txt"
        expect "round $round: both convert (view $s1, direct $s2: $(errors_of view direct))" \
            test "$s1$s2" = 00
        expect "round $round: X.log new and whole" same_file "$real/X.log" "$ref/big.log"
        expect "round $round: no hidden file left" no_hidden "$real"
        remove_hidden "$real"
    done
    rm -rf "$real"
    end
}

# ---- names taken back ---------------------------------------------------------

# Header lines far longer than a block: each name goes to the hidden file as
# it passes and is cut back on disk where it turns out to end at an early
# "(", to be replaced by a later party tag, or to be a remark's. The new
# X.log must be exactly the entries that remain.
taken_back() {
    local target=$1 dir=$2/taken-back nl
    nl=$(nolocks_flag "$target")
    begin "$target: names cut back on disk"
    mkdir -p "$dir"
    awk 'BEGIN {
        big = sprintf("%4000000s", ""); gsub(/ /, "x", big)
        printf "12:00 <Party>  A(%s\r\nmsg\r\n", big
        printf "12:01 <Public> P%s <Party>  B(2)\r\nmsg2\r\n", big
        printf "12:02 <Party>  %s(1)\r\n(afk)\r\n", big
        printf "12:03 <Public> Last(3)\r\nend\r\n" }' >"$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    convert $nl --except-pl-say "$dir/X.txt"
    expect "converts (status $status: $(head -c 300 "$top/err"))" status_is 0
    printf 'A:msg\r\nB:msg2\r\nLast:end\r\n' >"$top/expected"
    expect "X.log holds only what remains" same_file "$dir/X.log" "$top/expected"
    expect "no hidden file left" no_hidden "$dir"
    rm -rf "$dir"
    end
}

# ---- mounts that cannot take it ----------------------------------------------

# A read-only mount: the run fails, and the folder is as it was.
read_only() {
    local source=$1 view=$2 before
    begin "read-only mount: failure reported, nothing changed"
    before=$(names_of "$view")
    convert "$view/X.txt"
    expect_refused "$view/X.txt" "$source/X.log" "$view" "$before"
    end
}

# A disk with room for the log but not for what it converts to.
full_disk() {
    local dir=$1 before
    begin "full disk: write failure reported, old X.log intact, nothing left"
    cp "$ref/mid.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    dd if=/dev/zero of="$dir/filler" bs=64k 2>/dev/null
    truncate -s -256k "$dir/filler"
    before=$(names_of "$dir")
    convert "$dir/X.txt"
    expect "fails (status $status)" status_is 1
    expect "reports the write failure ($(head -c 200 "$top/err"))" err_has "$dir/X.txt: $write_text"
    expect "X.log untouched" same_file "$dir/X.log" "$ref/old.log"
    expect "the folder holds what it held" test "$(names_of "$dir")" = "$before"
    end
}
