#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian 12 machine. Safe to run again: it only calls
# apt-get when a package is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libicu-dev libgumbo-dev nlohmann-json3-dev
          libgtest-dev libgmock-dev libbenchmark-dev libpango1.0-dev libcairo2-dev
          fonts-liberation fonts-noto-cjk fonts-noto-cjk-extra fonts-inter fonts-noto-color-emoji
          clang libclang-rt-14-dev
          libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-kor)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi
