#!/bin/sh
# Prints the name of the fastest deliverable this processor can run.
flags=$(grep -m1 '^flags' /proc/cpuinfo)
vendor=$(grep -m1 '^vendor_id' /proc/cpuinfo | sed 's/.*: *//')
family=$(grep -m1 '^cpu family' /proc/cpuinfo | sed 's/.*: *//')
has() { echo "$flags" | grep -qw "$1"; }
# AMD before Zen 3 (family 25), Hygon's Zen-based Dhyana among them, runs PEXT
# in microcode, slower than the magic-number lookups.
slow_pext() { { [ "$vendor" = AuthenticAMD ] || [ "$vendor" = HygonGenuine ]; } && [ "${family:-0}" -lt 25 ]; }
if has avx512f && has avx512bw && has avx512vl && has avx512dq && has bmi2 && has avx2 && has popcnt; then
    echo tessaryn-avx512
elif has bmi2 && has avx2 && has popcnt && ! slow_pext; then echo tessaryn-pext
elif has avx2 && has popcnt; then echo tessaryn-popcnt-avx
elif has popcnt; then echo tessaryn-popcnt
else echo tessaryn
fi
