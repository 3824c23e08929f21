#!/bin/sh
# Prints the name of the fastest deliverable this processor can run.
flags=$(grep -m1 '^flags' /proc/cpuinfo)
has() { echo "$flags" | grep -qw "$1"; }
if has bmi2 && has avx2 && has popcnt; then echo tessaryn-pext
elif has avx2 && has popcnt; then echo tessaryn-popcnt-avx
elif has popcnt; then echo tessaryn-popcnt
else echo tessaryn
fi
