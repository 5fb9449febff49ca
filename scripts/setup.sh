#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian 12 machine. Safe to run again: it only calls
# apt-get when a package is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libicu-dev libgumbo-dev nlohmann-json3-dev
          libgtest-dev libgmock-dev libbenchmark-dev libpango1.0-dev libcairo2-dev
          fonts-liberation fonts-noto-cjk fonts-noto-cjk-extra fonts-inter fonts-noto-color-emoji
          clang libclang-rt-14-dev
          libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-kor
          # The recognition report reads real text: Korean translation catalogues (with
          # msgunfmt) of these packages, the list in Tools/ReportCorpus.cpp.
          gettext gettext-base git coreutils libglib2.0-data bash tar dpkg apt make
          libgtk2.0-common shared-mime-info xkb-data wget procps libc-l10n sed grep xz-utils
          man-db libpam-runtime libgdk-pixbuf2.0-common postgresql-client-15 appstream
          at-spi2-common)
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
