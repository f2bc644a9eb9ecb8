#!/usr/bin/env bash
# Prints the corpus's Debian packages, one a line: the list's first words,
# without its comments (KELVO_CORPUS_PACKAGES names another list).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "${KELVO_CORPUS_PACKAGES:-$root/tests/corpus-packages.txt}" | awk '{ print $1 }'
