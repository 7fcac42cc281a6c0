#!/bin/bash
# plinx --verify on the command line: each recorded game here prints the JSON line of verified.txt and exits
# 0; a flipped byte, a file cut short, a clock step of 10 ms and an input after the game's end each give one
# clear line on standard error and exit 1, quickly.
set -u
GAME="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# verify FILE: sets status, out and said (stdout and stderr), or fails when the verifier takes over 10 s.
verify() {
    timeout 10 "$GAME" --verify "$1" >"$WORK/out" 2>"$WORK/said"
    status=$?
    [ "$status" -ne 124 ] || fail "$1: no answer in 10 s"
    out="$(cat "$WORK/out")"
    said="$(cat "$WORK/said")"
}

while read -r file expected; do
    verify "$HERE/$file"
    [ "$status" -eq 0 ] || fail "$file exits $status: $said"
    [ "$out" = "$expected" ] || fail "$file gives $out, expected $expected"
done < <(grep -v '^#' "$HERE/verified.txt")

good="$HERE/clears-level-1.plr"
cp "$good" "$WORK/flipped.plr"
printf '\x5a' | dd of="$WORK/flipped.plr" bs=1 seek=60 conv=notrunc status=none
head -c -9 "$good" >"$WORK/cut.plr"

# file | what the line must say
while IFS='|' read -r file says; do
    verify "$file"
    [ "$status" -eq 1 ] || fail "$(basename "$file") exits $status"
    [ -z "$out" ] || fail "$(basename "$file") prints on standard output: $out"
    [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "$(basename "$file") says more than one line: $said"
    case "$said" in *"$says"*) ;; *) fail "$(basename "$file") says: $said (expected: $says)" ;; esac
    echo "refused $(basename "$file"): $said"
done <<LIST
$WORK/flipped.plr|damaged: its checksum does not match
$WORK/cut.plr|cut short
$HERE/refused/clock-step-10ms.plr|moves only 10 ms between frames
$HERE/refused/input-after-end.plr|input after the game's end
LIST

[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
