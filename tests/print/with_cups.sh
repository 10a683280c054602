#!/bin/sh
# Runs a command beside a private CUPS scheduler on loopback: `cupsd -f` with its own configuration
# in a temporary folder (readable by the lp user its filters run as), an IPP Everywhere printer
# (`ippeveprinter -k`, keeping every document it receives) and two queues made for it: "StudioTest"
# from the printer itself and "ProfiledTest" with a PPD that names a colour profile. The command
# gets CUPS_SERVER and where the documents arrive; both daemons are stopped by their process ids.
# Without the CUPS tools, or without root (cupsd runs its filters as lp), the command runs alone and
# its CUPS tests say so and skip.
set -e
for tool in cupsd ippeveprinter lpadmin lpstat dbus-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x "/usr/sbin/$tool" ]; then
        echo "with_cups: $tool is missing (cups-daemon, cups-client, cups-ipp-utils, dbus)" >&2
        exec "$@"
    fi
done
if [ "$(id -u)" != 0 ]; then
    echo "with_cups: cupsd must start as root to run its filters as lp" >&2
    exec "$@"
fi
PATH="$PATH:/usr/sbin"
root=$(mktemp -d /tmp/tessalin-cups.XXXXXX)
pids=""
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$root"
}
trap cleanup EXIT
free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
chmod 755 "$root"
mkdir -p "$root/etc" "$root/spool" "$root/cache" "$root/state" "$root/tmp" "$root/log" "$root/received" \
    "$root/colour/printers"
chown lp:lp "$root/spool" "$root/cache" "$root/state" "$root/tmp"
port=$(free_port)
printer_port=$(free_port)
cat >"$root/etc/cups-files.conf" <<CONF
ServerRoot $root/etc
RequestRoot $root/spool
CacheDir $root/cache
StateDir $root/state
TempDir $root/tmp
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
User lp
Group lp
SystemGroup root
CONF
cat >"$root/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cupsd -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" >"$root/log/cupsd.out" 2>&1 &
pids="$pids $!"
# The printer announces itself over DNS-SD: a private bus stands in for the system's.
dbus-daemon --session --address="unix:path=$root/bus" --nofork --nopidfile >"$root/log/dbus.out" 2>&1 &
pids="$pids $!"
sleep 0.5
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/bus" ippeveprinter -r off -k -d "$root/received" -p "$printer_port" \
    -f application/pdf,image/pwg-raster -n localhost -M Quorvane -m "Studio Test" StudioTest \
    >"$root/log/ippeveprinter.out" 2>&1 &
pids="$pids $!"
export CUPS_SERVER="127.0.0.1:$port"
ready=""
for _ in $(seq 1 100); do
    if lpstat -r 2>/dev/null | grep -q "is running" &&
        lpadmin -p StudioTest -E -v "ipp://localhost:$printer_port/ipp/print" -m everywhere 2>/dev/null; then
        ready=yes
        break
    fi
    sleep 0.2
done
if [ -z "$ready" ]; then
    cat "$root/log/"* >&2
    echo "with_cups: the scheduler or the printer did not start" >&2
    exit 1
fi
profile="$root/colour/printers/Studio Gloss.icc"
# The scheduler may answer 404 for a while after the queue was made, longer on a busy machine: ask
# again for up to half a minute.
/usr/bin/python3 -c 'import sys, time, urllib.error, urllib.request
for attempt in range(150):
    try:
        ppd = urllib.request.urlopen("http://%s/printers/StudioTest.ppd" % sys.argv[1]).read().decode()
        break
    except urllib.error.HTTPError:
        if attempt == 149:
            raise
        time.sleep(0.2)
open(sys.argv[3], "w").write(ppd + "*cupsICCProfile RGB../Gloss: \"%s\"\n" % sys.argv[2])' \
    "$CUPS_SERVER" "$profile" "$root/profiled.ppd"
lpadmin -p ProfiledTest -E -v "ipp://localhost:$printer_port/ipp/print" -P "$root/profiled.ppd" 2>>"$root/log/lpadmin.out"
status=0
TESSALIN_CUPS_TESTS=1 TESSALIN_CUPS_RECEIVED="$root/received" TESSALIN_CUPS_PROFILE="$profile" "$@" || status=$?
[ "$status" -eq 0 ] || cat "$root/log/error_log" "$root/log/ippeveprinter.out" >&2 2>/dev/null || true
exit "$status"
