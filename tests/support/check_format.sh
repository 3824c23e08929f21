#!/bin/sh
# Fails when a tracked C++ file of src/, tools/ or tests/ differs from what
# clang-format makes of it under the repository's .clang-format (written for
# clang-format 14). Names every such file; `clang-format -i FILE` fixes one.
#   tests/support/check_format.sh [CLANG_FORMAT]
set -eu
cd "$(dirname "$0")/../.."
CLANG_FORMAT=${1:-clang-format}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h')
else
    files=$(find src tools tests -name '*.cpp' -o -name '*.h')
fi
unformatted=0
for file in $files; do
    if ! "$CLANG_FORMAT" --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file"
        unformatted=$((unformatted + 1))
    fi
done
echo "$unformatted files not formatted"
[ "$unformatted" -eq 0 ]
