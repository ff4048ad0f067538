#!/usr/bin/env bash
# Installs puppeteer-core, the Node library that drives Chromium, under PREFIX for the browser
# checks and benchmarks; a later call finds it there and does nothing. Node and npm come from
# scripts/install-deps.sh; the browser is Debian's /usr/bin/chromium, never a download.
# Usage: install-puppeteer.sh PREFIX   (then: NODE_PATH=PREFIX/node_modules node ...)
set -euo pipefail
prefix=${1:?usage: install-puppeteer.sh PREFIX}
[ -f "$prefix/node_modules/puppeteer-core/package.json" ] && exit 0
if ! command -v npm >/dev/null; then
  echo "install-puppeteer: npm is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
echo "install-puppeteer: installing puppeteer-core into $prefix"
mkdir -p "$prefix"
# Major version 24 still runs on Debian 12's Node 18.
npm install --prefix "$prefix" --no-audit --no-fund --no-save --silent puppeteer-core@24
[ -f "$prefix/node_modules/puppeteer-core/package.json" ]
