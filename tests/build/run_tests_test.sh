#!/usr/bin/env bash
# Runs tools/run-tests on a small test folder of its own: the tests that pass print nothing of
# their own however long their names, a failing test shows with every line it printed, and the
# exit status is ctest's.
#   run_tests_test.sh <tools/run-tests> <scratch folder>
set -uo pipefail
runner=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

long=Passing.$(printf 'AVeryLongName%.0s' {1..15})
cat >"$work/CTestTestfile.cmake" <<EOF
add_test($long "/bin/sh" "-c" "echo quiet")
add_test(Passing.Short "/bin/sh" "-c" "echo quiet")
add_test(Failing.Loudly "/bin/sh" "-c" "echo first printed line; seq -f 'line %g' 3000; echo last printed line; exit 3")
EOF

fail() {
    echo "FAILED: $*"
    echo "--- the output:"
    cat "$work/out.txt"
    exit 1
}

"$runner" "$work" -R Passing >"$work/out.txt" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "passing tests end with status $status"
grep -q "quiet\|$long" "$work/out.txt" && fail "a passing test's line or output is shown"
grep -q "^ *2/2 tests done" "$work/out.txt" || fail "no progress line for the last test"
awk 'length > 159 { found = 1 } END { exit !found }' "$work/out.txt" && fail "a line of 160 or more"

"$runner" "$work" -j 2 >"$work/out.txt" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a failing test ends with status 0"
grep -q "Failing.Loudly \*\*\*Failed" "$work/out.txt" || fail "the failing test's own line is missing"
grep -q "^first printed line$" "$work/out.txt" || fail "the failure's first line is missing"
grep -q "^last printed line$" "$work/out.txt" || fail "the failure's last line is missing"
[ "$(grep -c '^line [0-9]*$' "$work/out.txt")" -eq 3000 ] || fail "the failure's output is cut"
grep -q "The following tests FAILED" "$work/out.txt" || fail "ctest's summary is missing"
echo "tools/run-tests passes the failure's output and status on"
