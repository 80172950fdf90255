#!/bin/sh
# Each object built for a vector instruction set defines one global symbol, its kernel table (engine::k…Kernels,
# data): any other, an inline function's out-of-line copy say, could be linked in place of the portable one and
# run on a processor without the instructions. Arguments: the objects (a CMake list is split at ';').
status=0
for list in "$@"; do
  old_ifs=$IFS
  IFS=';'
  for object in $list; do
    IFS=$old_ifs
    # AddressSanitizer marks each global with a byte of data of its own (__odr_asan.<name>): the table's is its.
    globals=$(nm --defined-only -C "$object" |
      awk '$2 ~ /^[A-Zuvw]$/ && $3 !~ /^__odr_asan\._ZN6engine[0-9]+k[A-Za-z0-9]+KernelsE$/ { $1 = ""; print }') ||
      exit 1
    count=$(printf '%s\n' "$globals" | grep -c .)
    if [ "$count" -ne 1 ] || ! printf '%s\n' "$globals" | grep -Eq '^ [DR] engine::k[A-Za-z0-9]+Kernels$'; then
      echo "$object defines more than its kernel table:"
      printf '%s\n' "$globals"
      status=1
    else
      echo "$object:$globals"
    fi
  done
  IFS=$old_ifs
done
exit $status
