#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine. Idempotent:
# a second run only checks and returns within seconds.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-mingw-w64-x86-64 mingw-w64 binutils-mingw-w64-x86-64
  wine wine64 xvfb openbox x11-utils x11-apps xdotool imagemagick locales
  libpcre2-dev libgtest-dev googletest dpkg-dev python3 lua5.4 lua-socket pkg-config ccache
  openssl python3-pyftpdlib
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# Source entries so that PCRE2's Debian source package can be fetched (trixie
# serves a newer PCRE2 than bookworm; only its sources are listed, no binaries).
src_list=/etc/apt/sources.list.d/korvex-deb-src.sources
if [ ! -f "$src_list" ]; then
  as_root tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  updated=0
fi

if [ ${#missing[@]} -gt 0 ] || [ "${updated:-1}" = 0 ]; then
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine turns the Chinese message texts into '?' unless the ANSI code page is 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  as_root sed -i 's/^# *zh_CN.UTF-8/zh_CN.UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
