# The cases that involve other users and the file's own protections: the
# sweep of hidden files in shared folders, append-only and immutable logs,
# a write-only log, and the ACL that must never get wider. Sourced by
# replacement-filesystems.sh after lib.sh and cases-replace.sh.

# ---- the sweep in a shared folder --------------------------------------------

hidden_of() { echo ".tavimor-$1.tmp"; }

# make_hidden NAME OWNER MODE AGE: a regular hidden file with content.
make_hidden() {
    printf 'keep %s\n' "$1" >"$2/$1"
    chown "$3" "$2/$1"
    chmod "$4" "$2/$1"
    touch -c -d "$5" "$2/$1"
}

# Every hidden-named thing that is not the runner's own, single-link,
# regular and a day old stays after the runner's conversion; that one goes.
sweep() {
    local target=$1 mode=$3 dir=$2/shared-$3 nl uid=${runner%%:*} writer
    nl=$(nolocks_flag "$target")
    begin "$target: the sweep in a $mode folder takes only the runner's own old leftover"
    mkdir -p "$dir"
    chmod "$mode" "$dir"
    cp "$ref/small.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    chown "$uid:$uid" "$dir/X.txt" "$dir/X.log"
    local a_root a_nobody b c d_fifo d_folder e f
    a_root=$(hidden_of a0000000000a)
    a_nobody=$(hidden_of a0000000000b)
    b=$(hidden_of b0000000000b)
    c=$(hidden_of c0000000000c)
    d_fifo=$(hidden_of d0000000000d)
    d_folder=$(hidden_of d0000000000e)
    e=$(hidden_of e0000000000e)
    f=$(hidden_of f0000000000f)
    make_hidden "$a_root" "$dir" 0:0 0644 '2 days ago'
    make_hidden "$a_nobody" "$dir" "$nobody_id:$nobody_id" 0666 '2 days ago'
    make_hidden "$b" "$dir" "$uid:$uid" 0644 '2 days ago'
    ln "$dir/$b" "$dir/b-second-name"
    make_hidden "$c" "$dir" "$uid:$uid" 0644 now
    mkfifo "$dir/$d_fifo"
    chown "$uid:$uid" "$dir/$d_fifo"
    touch -c -d '2 days ago' "$dir/$d_fifo"
    mkdir "$dir/$d_folder"
    chown "$uid:$uid" "$dir/$d_folder"
    touch -c -d '2 days ago' "$dir/$d_folder"
    make_hidden e-target "$dir" "$uid:$uid" 0644 '2 days ago'
    ln -s e-target "$dir/$e"
    chown -h "$uid:$uid" "$dir/$e"
    touch -c -h -d '2 days ago' "$dir/$e"
    make_hidden "$f" "$dir" "$uid:$uid" 0644 '2 days ago'
    # A writer waits in open until someone opens the FIFO for reading: it
    # is still waiting only if the sweep never opened it.
    (exec 3>"$dir/$d_fifo") 2>/dev/null &
    writer=$!

    convert --as "$runner" $nl "$dir/X.txt"
    expect "converts (status $status: $(head -c 200 "$top/err"))" status_is 0
    expect "X.log has the new content" same_file "$dir/X.log" "$ref/small.log"
    expect "(a) root's two-day-old file stays" grep -q "keep $a_root" "$dir/$a_root"
    expect "(a) nobody's two-day-old 0666 file stays" grep -q "keep $a_nobody" "$dir/$a_nobody"
    expect "(b) the runner's own with a second link stays" grep -q "keep $b" "$dir/$b"
    expect "(c) the runner's own fresh file stays" grep -q "keep $c" "$dir/$c"
    expect "(d) the FIFO stays" test -p "$dir/$d_fifo"
    expect "(d) the FIFO was never opened: its writer still waits" alive "$writer"
    expect "(d) the folder stays" test -d "$dir/$d_folder"
    expect "(e) the symbolic link stays" test -L "$dir/$e"
    expect "(e) what it leads to stays" grep -q "keep e-target" "$dir/e-target"
    expect "(f) the runner's own two-day-old single-link file is removed" test ! -e "$dir/$f"
    expect "nothing else hidden is left" test "$(hidden_in "$dir" | tr '\n' ' ')" = \
        "$(printf '%s\n' "$a_root" "$a_nobody" "$b" "$c" "$d_fifo" "$d_folder" "$e" | LC_ALL=C sort | tr '\n' ' ')"
    kill -KILL "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    rm -rf "$dir"
    end
}

# ---- protections of the old log ----------------------------------------------

# An append-only or immutable X.log is refused before anything is made:
# its name cannot be taken, and reading the log first would be wasted.
flagged_log() {
    local target=$1 flag=$3 dir=$2/flag-$3 before
    begin "$target: chattr +$flag X.log refused up front"
    mkdir -p "$dir"
    cp "$ref/small.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    if ! chattr "+$flag" "$dir/X.log" 2>"$top/err"; then
        echo "  skip $case_name: chattr +$flag: $(cat "$top/err")"
        rm -rf "$dir"
        return
    fi
    flagged+=("$dir/X.log")
    before=$(names_of "$dir")
    convert "$dir/X.txt"
    expect_refused "$dir/X.txt" "$dir/X.log" "$dir" "$before"
    chattr "-$flag" "$dir/X.log"
    rm -rf "$dir"
    end
}

# A write-only X.log of the runner's, with an attribute root gave it: the
# runner may replace it, but only if what it carries comes along.
write_only() {
    local target=$1 dir=$2/writeonly nl uid=${runner%%:*} attr
    nl=$(nolocks_flag "$target")
    begin "$target: a write-only X.log keeps its attribute or stays"
    mkdir -p "$dir"
    cp "$ref/small.txt" "$dir/X.txt"
    cp "$ref/old.log" "$dir/X.log"
    chown -R "$uid:$uid" "$dir"
    chmod 0200 "$dir/X.log"
    if ! setfattr -n user.tavimor -v kept "$dir/X.log" 2>"$top/err"; then
        echo "  skip $case_name: no user.* attributes here: $(cat "$top/err")"
        rm -rf "$dir"
        return
    fi
    convert --as "$runner" $nl "$dir/X.txt"
    attr=$(getfattr -n user.tavimor --only-values "$dir/X.log" 2>/dev/null)
    if [ "$status" = 0 ]; then
        expect "X.log has the new content" same_file "$dir/X.log" "$ref/small.log"
        expect "converted, so the attribute came along (it is '$attr')" test "$attr" = kept
    else
        echo "  note $case_name: refused: $(head -c 200 "$top/err")"
        expect "refused with a report" err_has "$dir/X.txt: "
        expect "refused: X.log untouched" same_file "$dir/X.log" "$ref/old.log"
        expect "refused: the attribute stays" test "$attr" = kept
    fi
    expect "no hidden file left" no_hidden "$dir"
    rm -rf "$dir"
    end
}

# ---- the ACL is never wider --------------------------------------------------

# access USER FILE: "rw", "r-", "-w" or "--", as the kernel grants USER.
access() {
    local r=- w=-
    as "$1" test -r "$2" && r=r
    as "$1" test -w "$2" && w=w
    echo "$r$w"
}

# within NEW OLD: whether access NEW grants nothing that OLD did not.
within() {
    [[ ${1:0:1} = - || ${2:0:1} = r ]] && [[ ${1:1:1} = - || ${2:1:1} = w ]]
}

# Old X.log of user A with ACLs under which B (a member of G, or named)
# may write; B converts. A, C (a member of H) and D may afterwards do no
# more than before, and B keeps reading and writing. A is checked twice:
# alone, and as a member of G, whom the owner's entry held to less than
# G has until the file is no longer A's.
# Each row: what it shows | owner:group | setfacl --set (A B D G H as ids).
acl_rows=(
    "A may only read, B writes through named group G|A:H|u::r--,g::r--,g:G:rw-,m::rw-,o::---"
    "B writes as a named user, the others read|A:H|u::rw-,u:B:rw-,g::---,m::rw-,o::r--"
    "A may only read, B writes through the owning group G|A:G|u::r--,g::rw-,o::---"
    "A may do nothing, D and G write, others read|A:H|u::---,u:D:rw-,g::---,g:G:rw-,m::rw-,o::r--"
    "H may only read, B writes through G, others nothing|A:H|u::rw-,g::r--,g:G:rw-,m::rw-,o::---"
    "everyone reads and writes, without an ACL|A:H|u::rw-,g::rw-,o::rw-"
)

acl_ids() {
    local text=$1
    text=${text//A/${user_a%%:*}}
    text=${text//B/${user_b%%:*}}
    text=${text//D/${user_d%%:*}}
    text=${text//G/$group_g}
    echo "${text//H/$group_h}"
}

never_wider() {
    local target=$1 dir=$2/acl nl row what owner acl_text f user name before after
    nl=$(nolocks_flag "$target")
    begin "$target: the ACL is never wider after B's conversion"
    mkdir -p "$dir"
    chmod 0777 "$dir"
    f=$dir/X.log
    for row in "${acl_rows[@]}"; do
        IFS='|' read -r what owner acl_text <<<"$row"
        cp "$ref/small.txt" "$dir/X.txt"
        rm -f "$f"
        cp "$ref/old.log" "$f"
        chown "$(acl_ids "$owner")" "$f"
        if ! setfacl --set "$(acl_ids "$acl_text")" "$f" 2>"$top/err"; then
            echo "  skip $case_name: no ACL here: $(cat "$top/err")"
            rm -rf "$dir"
            return
        fi
        declare -A old_access=()
        for name in A AG B C D; do
            user=user_${name,,}
            old_access[$name]=$(access "${!user}" "$f")
        done
        convert --as "$user_b" $nl "$dir/X.txt"
        expect "$what: B converts (status $status: $(head -c 200 "$top/err"))" status_is 0
        expect "$what: X.log has the new content" same_file "$f" "$ref/small.log"
        for name in A AG B C D; do
            user=user_${name,,}
            before=${old_access[$name]}
            after=$(access "${!user}" "$f")
            if [ "$name" = B ]; then
                expect "$what: B keeps reading and writing (had $before, has $after)" test "$after" = rw
            else
                expect "$what: $name gains nothing (had $before, has $after)" within "$after" "$before"
            fi
        done
        expect "$what: no hidden file left" no_hidden "$dir"
    done
    rm -rf "$dir"
    end
}
