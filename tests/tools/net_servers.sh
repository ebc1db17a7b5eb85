#!/usr/bin/env bash
# Starts tests/tools/net_server.py on 127.0.0.1 ports $1 .. $1+2 in the
# background and returns once all three accept connections. Run from a
# case's .setup: the server's id goes to $KORVEX_CASE_PIDS, and the runner
# ends it once the case has run (it ends itself after two minutes anyway).
# Ports below 32768 are never handed out by Linux as the local port of an
# outgoing connection, so no other test's connection can hold them.
set -euo pipefail
port=$1
/usr/bin/python3 "$(dirname "$0")/net_server.py" "$port" </dev/null >/dev/null 2>&1 &
echo $! >>"${KORVEX_CASE_PIDS:-/dev/null}"
for _ in $(seq 100); do
  if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && (exec 3<>/dev/tcp/127.0.0.1/$((port + 1))) 2>/dev/null &&
     (exec 3<>/dev/tcp/127.0.0.1/$((port + 2))) 2>/dev/null; then
    exit 0
  fi
  sleep 0.1
done
echo "net_servers.sh: the servers on port $port did not start" >&2
exit 1
