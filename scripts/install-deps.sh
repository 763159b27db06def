#!/usr/bin/env bash
# Installs with apt what a fresh Debian 12 machine lacks to build, run and
# test the application. Returns at once when everything is already there.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git ca-certificates clang-format
    # libraries
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qtkeychain-qt6-dev libsecret-1-0
    libsqlite3-dev sqlite3 libcurl4-openssl-dev libvmime-dev libuchardet-dev
    nlohmann-json3-dev libspdlog-dev tzdata
    # fonts for widgets rendered in tests and screenshots
    fonts-dejavu-core
    # test peers and headless runs
    openssl python3 python3-aiosmtpd dovecot-core dovecot-imapd
    dbus gnome-keyring xvfb xauth
    # text of the exported user guide PDF, checked by the help tests
    poppler-utils
    # validators of the installed launcher and metainfo, run by the packaging test
    desktop-file-utils appstream
)

installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
    awk '$2 == "install" && $4 == "installed" { printf "%s ", $1 }')"
missing=()
for package in "${packages[@]}"; do
    if [[ "$installed" != *" $package "* ]]; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi
echo "install-deps: installing ${missing[*]}"

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi

# Package scripts must not start system services (Dovecot would otherwise
# start on the standard mail ports): the tests run their own instance.
# policy-rc.d is honoured by invoke-rc.d and deb-systemd-invoke alike.
policy=/usr/sbin/policy-rc.d
own_policy=
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 0755 "$policy"
    own_policy=1
fi
cleanup() {
    if [ -n "$own_policy" ]; then "${as_root[@]}" rm -f "$policy"; fi
}
trap cleanup EXIT

apt_env=(env DEBIAN_FRONTEND=noninteractive)
"${as_root[@]}" "${apt_env[@]}" apt-get update
"${as_root[@]}" "${apt_env[@]}" apt-get install -y -o Dpkg::Options::=--force-confdef \
    -o Dpkg::Options::=--force-confold "${missing[@]}" </dev/null
