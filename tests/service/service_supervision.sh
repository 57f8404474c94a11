#!/usr/bin/env bash
# scripts/service supervises the gateway: a gateway that crashes is started again (with a line in its
# log) and answers on the same port; a requested stop ends both and starts nothing again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=$(mktemp -d /tmp/korvana-supervision.XXXXXX)
chmod 755 "$data"
# A port nothing answers on.
for _ in $(seq 1 50); do
  port=$((20000 + RANDOM % 30000))
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
done
export KORVANA_SERVICE_DATA=$data KORVANA_SERVICE_PORT=$port
service="$root/scripts/service"
cleanup() { "$service" stop >/dev/null 2>&1 || true; rm -rf "$data"; }
trap cleanup EXIT
passed=0 failed=0
check() { if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $*" >&2; fi; }
healthy() { curl -fsS -m 2 "http://127.0.0.1:$port/health" >/dev/null 2>&1; }
wait_for() { for _ in $(seq 1 60); do "$@" && return 0; sleep 0.5; done; return 1; }

"$service" start >/dev/null
first=$(cat "$data/gateway.pid")
check healthy
# A crash, as a request that overflowed the stack used to cause.
kill -SEGV "$first"
new_gateway() { local p; p=$(cat "$data/gateway.pid" 2>/dev/null || true); [ -n "$p" ] && [ "$p" != "$first" ] && healthy; }
check wait_for new_gateway
check grep -q "the gateway ended with status 139; restarting it" "$data/gateway.log"
# Killed outright: started again too.
second=$(cat "$data/gateway.pid")
kill -KILL "$second" 2>/dev/null || true
first=$second
check wait_for new_gateway
# A requested stop is final.
last=$(cat "$data/gateway.pid")
"$service" stop >/dev/null
sleep 2
check test ! -e "/proc/$last"
check bash -c "! curl -fsS -m 2 http://127.0.0.1:$port/health >/dev/null 2>&1"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
