#!/usr/bin/env bash
# Formats the man page as man does for a terminal and fails on any warning, and checks that
# it names the version that palvex prints. Exits 77 (skipped) when groff is not installed.
#
#   tests/check_man_page.sh PAGE PALVEX
set -euo pipefail
page=$1
palvex=$2

if ! command -v groff >/dev/null; then
  echo "groff is not installed; the man page is not checked"
  exit 77
fi
warnings=$(groff -t -man -ww -z -Tutf8 "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
if command -v mandoc >/dev/null; then
  mandoc -T lint -W warning "$page"
fi

version=$("$palvex" --version | sed -n '1s/^palvex Version v//p')
if ! grep -q "^\.TH PALVEX 1 .* \"palvex $version\" " "$page"; then
  echo "the man page does not name version $version:"
  grep '^\.TH' "$page"
  exit 1
fi
echo "man page formats cleanly, version $version"
