#!/bin/sh
# Runs a test program so that file permissions bind it: as root (CI runs as root) under the user
# "nobody" with a temporary home of its own; as any other user, as that user.
set -e
if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown nobody:nogroup "$home"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" TMPDIR="$home" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
