#!/bin/sh
# Runs a command on a private D-Bus session bus with an unlocked gnome-keyring in a temporary home,
# so that tests of the password store never touch the user's own keyring. What the bus and keyring
# daemons print goes to a log, shown only when the command fails: written at any moment, it could
# otherwise break a line of the command's own output.
set -e
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP KDE_FULL_SESSION DESKTOP_SESSION
status=0
dbus-run-session -- sh -c '
    printf "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@" 1>&3 2>&4 3>&- 4>&-' sh "$@" 3>&1 4>&2 >/dev/null 2>"$home/daemons.log" || status=$?
[ "$status" -eq 0 ] || cat "$home/daemons.log" >&2
exit "$status"
