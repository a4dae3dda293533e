#!/bin/sh
# Writes a help2man include file holding every command's --help, so the manual page lists each
# command's options as the built program prints them. $1: the program, $2: the output file.
set -e
program=$1
out=$2
{
  echo "[COMMANDS]"
  for command in $("$program" --help | awk '/^commands:/{on=1;next} on&&/^  [a-z]/{print $1} /^$/{on=0}'); do
    echo ".SS $command"
    echo ".nf"
    "$program" "$command" --help | sed -e 's/\\/\\\\/g' -e 's/^\./\\\&./' -e '/^exit status:/,$d'
    echo ".fi"
  done
} > "$out"
