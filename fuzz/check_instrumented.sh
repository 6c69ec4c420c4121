#!/bin/sh
# Fails for every library given that was built without the fuzz build's
# coverage instrumentation or without AddressSanitizer: code linked into the
# fuzz targets uninstrumented gives the fuzzer no feedback and no checks.
status=0
for lib in "$@"; do
  case "$lib" in
    *.so) symbols=$(nm -D "$lib") ;;
    *) symbols=$(nm -A "$lib" 2>/dev/null) ;;
  esac
  if ! printf '%s\n' "$symbols" | grep -q '__sanitizer_cov_'; then
    echo "$lib: no coverage instrumentation"
    status=1
  fi
  if ! printf '%s\n' "$symbols" | grep -q '__asan_'; then
    echo "$lib: no AddressSanitizer"
    status=1
  fi
done
exit $status
