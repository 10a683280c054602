#!/bin/sh
# A private MariaDB server for the SQL tests and benchmarks; no system service is used.
#   mariadb-server.sh start ENVFILE   start a server, write its settings to ENVFILE (shell assignments)
#   mariadb-server.sh stop ENVFILE    end the server ENVFILE names, by its pid, and remove its folder
#   mariadb-server.sh restart ENVFILE end that server and start it again on the same socket and port
#   mariadb-server.sh run CMD...      start, run CMD with the settings exported, stop (even on failure)
# The data folder lies on /dev/shm when there is one; the socket sits in that short folder and the
# server listens on 127.0.0.1 at a free port too. The tests' account has a password made here.
set -eu
# The env file holds the account's password: readable by its owner only.
umask 077

die() {
    echo "mariadb-server.sh: $*" >&2
    exit 1
}

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Runs mariadbd on the folder $dir at $port and waits for it to answer; sets $pid.
launch() {
    # Small buffers: many helpers share the machine; LOAD DATA LOCAL serves the benchmark's counter.
    mariadbd --no-defaults --user="$user" --datadir="$dir/data" --socket="$dir/s" --port="$port" \
        --bind-address=127.0.0.1 --pid-file="$dir/pid" --log-error="$dir/error.log" --tmpdir="$dir" \
        --max-allowed-packet=64M --skip-name-resolve --local-infile=1 --innodb-buffer-pool-size=64M \
        --innodb-log-file-size=32M --skip-log-bin >/dev/null 2>&1 &
    pid=$!
    tries=0
    until mariadb-admin --no-defaults --socket="$dir/s" -u "$user" ping >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -ge 300 ] || ! kill -0 "$pid" 2>/dev/null; then
            cat "$dir/error.log" >&2 || true
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            rm -rf "$dir"
            die "the server did not answer within 30 s"
        fi
        sleep 0.1
    done
}

# Ends the server $pid and waits (30 s at most) until it is gone.
end_server() {
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ $tries -lt 300 ]; do
            tries=$((tries + 1))
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
}

write_env() {
    cat >"$1" <<EOF
TESSALIN_SQL_DIR=$dir
TESSALIN_SQL_PID=$pid
TESSALIN_SQL_SOCKET=$dir/s
TESSALIN_SQL_HOST=127.0.0.1
TESSALIN_SQL_PORT=$port
TESSALIN_SQL_USER=tessalin
TESSALIN_SQL_PASSWORD=$password
TESSALIN_SQL_OS_USER=$user
EOF
}

read_env() {
    TESSALIN_SQL_DIR=
    TESSALIN_SQL_PID=
    TESSALIN_SQL_PORT=
    TESSALIN_SQL_PASSWORD=
    TESSALIN_SQL_OS_USER=
    . "$1"
    dir=$TESSALIN_SQL_DIR
    pid=$TESSALIN_SQL_PID
    port=$TESSALIN_SQL_PORT
    password=$TESSALIN_SQL_PASSWORD
    user=$TESSALIN_SQL_OS_USER
}

start() {
    envfile=$1
    # A server an interrupted run left behind goes first.
    stop "$envfile"
    base=/dev/shm
    [ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
    dir=$(mktemp -d "$base/tsql.XXXXXX")
    user=$(id -un)
    port=$(free_port)
    password=$(/usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16))')
    if ! mariadb-install-db --no-defaults --user="$user" --datadir="$dir/data" --skip-test-db \
        --auth-root-authentication-method=socket >"$dir/install.log" 2>&1; then
        cat "$dir/install.log" >&2
        rm -rf "$dir"
        die "mariadb-install-db failed"
    fi
    launch
    mariadb --no-defaults --socket="$dir/s" -u "$user" -e "
        CREATE USER 'tessalin'@'localhost' IDENTIFIED BY '$password';
        CREATE USER 'tessalin'@'127.0.0.1' IDENTIFIED BY '$password';
        GRANT ALL PRIVILEGES ON *.* TO 'tessalin'@'localhost';
        GRANT ALL PRIVILEGES ON *.* TO 'tessalin'@'127.0.0.1';"
    write_env "$envfile"
}

# The same server ended and started again on its folder, socket and port.
restart() {
    read_env "$1"
    end_server
    launch
    write_env "$1"
}

stop() {
    envfile=$1
    [ -f "$envfile" ] || return 0
    read_env "$envfile"
    end_server
    case "$dir" in
    */tsql.*) rm -rf "$dir" ;;
    esac
    rm -f "$envfile"
}

[ $# -ge 1 ] || die "usage: mariadb-server.sh start|stop ENVFILE, or run CMD..."
command=$1
shift
case "$command" in
start)
    [ $# -eq 1 ] || die "start needs the env file"
    start "$1"
    ;;
stop)
    [ $# -eq 1 ] || die "stop needs the env file"
    stop "$1"
    ;;
restart)
    [ $# -eq 1 ] || die "restart needs the env file"
    restart "$1"
    ;;
run)
    [ $# -ge 1 ] || die "run needs a command"
    envfile=$(mktemp "${TMPDIR:-/tmp}/tsql-env.XXXXXX")
    trap 'stop "$envfile"' EXIT INT TERM
    start "$envfile"
    set -a
    . "$envfile"
    set +a
    export TESSALIN_SQL_ENV="$envfile"
    status=0
    "$@" || status=$?
    exit $status
    ;;
*)
    die "unknown command $command"
    ;;
esac
