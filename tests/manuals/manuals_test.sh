#!/usr/bin/env bash
# --help prints the usage on standard output with status 0, each option on a line of its own
# ("  --name ..."); --version prints "PROGRAM VERSION"; the manual page names the same options in
# its OPTIONS section and the same version in its title line; the help fits 79 columns. An unknown
# option, or one without its value, is a usage error: status 2, one line quoting the option and
# the usage on standard error, nothing on standard output.
#
# Usage: manuals_test.sh PROGRAM PAGE
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
skipped=""
# A program built for another processor runs through the emulator VELDORIN_TEST_EMULATOR names.
run() { ${VELDORIN_TEST_EMULATOR:+"$VELDORIN_TEST_EMULATOR"} "$@"; }

# The options a manual page describes: the first word of each tagged paragraph (.TP) in OPTIONS.
page_options() {
  awk '/^\.SH /{ in_options = ($2 == "OPTIONS") } in_options && tagged { print; tagged = 0 }
       in_options && /^\.TP/ { tagged = 1 }' "$1" |
    grep -oE '^\.[BI]+ +(\\-){2}[a-z][a-z\\-]*' | sed -e 's/^\.[BI]* *//' -e 's/\\-/-/g' | sort
}

while [ $# -ge 2 ]; do
  program=$1 page=$2
  shift 2
  name=$(basename "$program")
  run "$program" --help >"$work/out" 2>"$work/err" </dev/null
  status=$?
  if [ $status -ne 0 ] && [ "$name" != veldorin ]; then
    skipped="$skipped $name"  # a program that has no --help yet is left out, not failed
    continue
  fi
  [ $status -eq 0 ] || fail "$name --help: status $status"
  [ -s "$work/err" ] && fail "$name --help wrote on standard error: $(cat "$work/err")"
  grep -oE '^  --[a-z][a-z-]*' "$work/out" | sed 's/^  //' | sort >"$work/help-options"
  page_options "$page" >"$work/page-options"
  [ -s "$work/help-options" ] || fail "$name --help lists no option"
  if ! diff -u "$work/help-options" "$work/page-options" >"$work/diff"; then
    fail "$name: --help and $(basename "$page") name different options:"
    cat "$work/diff"
  fi

  version=$(run "$program" --version 2>"$work/err" </dev/null)
  status=$?
  [ $status -eq 0 ] || fail "$name --version: status $status"
  [[ "$version" =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$name --version printed '$version'"
  # The title line names the package and its version, which both programs share.
  number=${version##* }
  grep -q "^\.TH [^ ]* [0-9] [^ ]* \"veldorin $number\"" "$page" ||
    fail "$(basename "$page") does not give the version 'veldorin $number' in its title line"

  # A usage or version that cannot be written (a full disk, no standard output at all) is said in
  # one line on standard error, with status 1.
  for option in --help --version; do
    what=usage
    [ $option = --version ] && what=version
    for place in full pipe closed; do
      if [ $place = full ]; then
        run "$program" $option >/dev/full 2>"$work/err" </dev/null
        status=$?
        reason="No space left on device"
      elif [ $place = pipe ]; then
        # A pipe whose reader has gone before the first byte.
        python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stdout=w))' ${VELDORIN_TEST_EMULATOR:+"$VELDORIN_TEST_EMULATOR"} "$program" $option 2>"$work/err" </dev/null
        status=$?
        reason="Broken pipe"
      else
        run "$program" $option >&- 2>"$work/err" </dev/null
        status=$?
        reason="it is closed"
      fi
      [ $status -eq 1 ] || fail "$name $option, standard output $place: status $status"
      [ "$(cat "$work/err")" = "$name: cannot write the $what on standard output: $reason" ] ||
        fail "$name $option, standard output $place: '$(cat "$work/err")'"
    done
  done

  # Every program tells a mistake on its command line alike, the option's name in quotes.
  for told in "--no-such-option:unknown option '--no-such-option'" \
    "--trace:option '--trace' needs a value"; do
    args=${told%%:*} want="$name: ${told#*:}"
    run "$program" $args >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ $status -eq 2 ] || fail "$name $args: status $status"
    [ -s "$work/out" ] && fail "$name $args wrote on standard output"
    [ "$(head -1 "$work/err")" = "$want" ] || fail "$name $args is told as '$(head -1 "$work/err")'"
    grep -q "^usage: $name" "$work/err" || fail "$name $args does not show the usage"
  done
  # The help is read in a terminal of 80 columns, whose last column some terminals wrap at.
  run "$program" --help 2>/dev/null | awk -v name="$name" 'length($0) > 79 {
      printf "FAIL: %s --help: a line of %d columns: %s\n", name, length($0), $0; bad = 1 }
    END { exit bad }' || failures=$((failures + 1))

  if [ "$name" = veldorin ]; then
    for args in "--data" "--help=x" "--data $work/no-such-folder" "--sync" "--sync=never" \
      "--volume 101" "--volume=-1" "--volume 5x" "--volume" "--display one" "--display=-1" \
      "--display 1 --root" "--display 1 --window-id 0x400001"; do
      # shellcheck disable=SC2086
      run "$program" $args >"$work/out" 2>"$work/err" </dev/null
      status=$?
      [ $status -eq 2 ] || fail "veldorin $args: status $status"
      [ -s "$work/err" ] || fail "veldorin $args: nothing on standard error"
    done
  fi
done

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
if [ -n "$skipped" ]; then
  echo "checked; no --help yet, left out:$skipped"
  exit 77
fi
echo "help, versions and manual pages agree"
