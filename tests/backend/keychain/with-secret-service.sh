#!/bin/sh
# Runs a program with a real Secret Service: a private session bus and an unlocked gnome-keyring, in
# a throwaway home, so the credential store is the OS one rather than the file fallback.
#   with-secret-service.sh <program> [args...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.cache" "$home/data" "$home/config" "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
# The daemon reads the unlock password on stdin; the test's keyring needs no real one.
exec dbus-run-session -- sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
