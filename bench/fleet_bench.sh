#!/usr/bin/env bash
# Benchmark of the fleet database under Wine, against SQLite (a file) and a PostgreSQL of the
# benchmark's own (tests/fleet/pg-fixture: data and socket under the build tree, no TCP, stopped
# at the end). 100 machines' logs (audit_gen, a machine ID and 1000 users each, about 10,000
# accounting rows a log):
# 1. Load: `auditact /L` of each machine's log in turn (a whole process per machine, as a fleet
#    loads), beside the engine's own bulk load of the same rows into the same schema and indexes
#    (SQLite `.import` of their CSV, PostgreSQL `COPY`), each into a new database; alternating
#    (A B A B, $BENCH_PAIRS pairs, at least 5) over the first $FLEET_PAIR_MACHINES machines, then
#    once over all of them; the conversion alone (`auditact /C` of the same logs) beside them.
#    Both sides' tables are compared row for row.
# 2. Query: the 1 M loaded rows made 10 M by SQL (nine copies under other machine IDs), one
#    user's rows by `auditact /Q user=...` (a whole process) beside the bare SQL through sqlite3
#    and psql (whole processes) and an empty Wine program; the plan each engine chose.
# 3. The CDF of `/Q`: every row of the 1 M-row table written by `auditact /Q`, beside the
#    conversion writer (`auditact /C`) of one log of about as many rows, as rows a second.
#   bench/fleet_bench.sh [machines]        (default 100)
#   FLEET_PARTS="1 2 3" (the default) chooses the parts; the load of all machines always runs.
# Builds its release trees under $SUITE_BUILD/bench-host and $SUITE_BUILD/bench-win.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SUITE_BUILD=${SUITE_BUILD:-$root/build}
machines=${1:-100}
pair_machines=${FLEET_PAIR_MACHINES:-10}
[ "$pair_machines" -le "$machines" ] || pair_machines=$machines
parts=" ${FLEET_PARTS:-1 2 3} "
part() { [[ $parts == *" $1 "* ]]; }
records=19150 # about 10,000 accounting rows a log
source "$root/scripts/lib/bench-build.sh"
source "$root/bench/lib/pairs.sh"
bench_build_host audit_gen audit_bench fleet_csv
bench_build_win auditact ksvctl startup_bench
host=$bench_host/bin win=$bench_win/bin
export WINEPREFIX=$SUITE_BUILD/bench-prefix
source "$root/scripts/lib/wine-env.sh"
source "$root/bench/lib/wine-session.sh"
bench_wine_session fleet-bench
# The server's user must reach its directory: under the build tree, not the private $tmp.
pg=$SUITE_BUILD/bench-fleet-pg
trap 'cd /; bash "$root/tests/fleet/pg-fixture" stop "$pg" || true; wineserver -k 2>/dev/null || true
  suite_display_end; rm -rf "$tmp"' EXIT
bash "$root/tests/fleet/pg-fixture" start "$pg" >/dev/null
export PGOPTIONS="-c client_min_messages=warning"
psql_on() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg/sock" -U suite -d "$@"; }
fresh_pg() { psql_on postgres -c "DROP DATABASE IF EXISTS $1" -c "CREATE DATABASE $1"; }
loadavg() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"; }

cd "$tmp"
mkdir logs cdf
export KSVROOT=$(suite_winpath "$tmp/kv")
wine "$win/ksvctl.exe" create --demo >/dev/null
store_log=$KSVROOT\\AUDIT.LOG
for ((m = 0; m < machines; ++m)); do
  id=$(printf 'M%03d' "$m")
  "$host/audit_gen" "logs/$id.log" "$records" "$id" 1000 >/dev/null
  "$host/audit_bench" "logs/$id.log" "/Ccdf/$id.cdf" >/dev/null
done
ids() { for ((m = 0; m < $1; ++m)); do printf 'M%03d\n' "$m"; done; }
# The rows of the first N machines as the table holds them (the log's name as auditact gives it).
csv_of() { "$host/fleet_csv" "$store_log" $(ids "$1" | sed 's|.*|cdf/&.cdf|') >"rows$1.csv"; }
csv_of "$pair_machines"
csv_of "$machines"
pair_rows=$(wc -l <"rows$pair_machines.csv")
all_rows=$(wc -l <"rows$machines.csv")
echo "$machines logs of $records records: $all_rows accounting rows ($pair_rows in the first $pair_machines)"

sqlite_conn() { echo "DRIVER=SQLite3;Database=$(suite_winpath "$1")"; }
pg_conn() { echo "DRIVER=PostgreSQL Unicode;Servername=$pg/sock;Username=suite;Database=$1"; }
# Each machine's log in turn as the store's audit log, loaded by auditact (or converted: /C).
load_logs() {
  local n=$1 switch=$2 id
  for id in $(ids "$n"); do
    cp "logs/$id.log" "$tmp/kv/AUDIT.LOG"
    wine "$win/auditact.exe" "$switch" >/dev/null || return 1
  done
}
convert_logs() { load_logs "$1" "/C$(suite_winpath "$tmp/conv.cdf")"; }

# The schema and indexes as auditact makes them, taken from a first load, for the bulk loads.
load_logs 1 "/L$(sqlite_conn "$tmp/schema.db")"
sqlite3 schema.db .schema >sqlite-schema.sql
fresh_pg fleetschema
load_logs 1 "/L$(pg_conn fleetschema)"
pg_dump -h "$pg/sock" -U suite -s -t fleet_activity fleetschema >pg-schema.sql

sqlite_load() { rm -f a.db && bench_wall load_logs "$1" "/L$(sqlite_conn "$tmp/a.db")"; }
sqlite_import() {
  rm -f b.db
  bench_wall sqlite3 b.db ".read sqlite-schema.sql" ".import --csv rows$1.csv fleet_activity"
}
pg_load() { fresh_pg fleeta && bench_wall load_logs "$1" "/L$(pg_conn fleeta)"; }
pg_copy() {
  fresh_pg fleetb
  bench_wall psql_on fleetb -f pg-schema.sql -c "\\copy public.fleet_activity FROM 'rows$1.csv' CSV"
}
dump_sqlite() { sqlite3 "$1" ".nullvalue NULL" "SELECT * FROM fleet_activity ORDER BY machine_id, place" | md5sum; }
dump_pg() {
  psql_on "$1" -At -P null=NULL -c "SELECT * FROM fleet_activity ORDER BY machine_id, place" | md5sum
}
same() { [ "$1" = "$2" ] && echo "  $3: both tables hold the same rows" || echo "  $3: THE TABLES DIFFER"; }
rate() { awk -v r="$1" -v ms="$2" 'BEGIN {printf "%.0f", r / ms * 1000}'; }
report() {
  echo "  rows a second: auditact /L $(rate "$1" "$2"), bulk load $(rate "$1" "$3"); ratio of the medians $(awk -v a="$2" -v b="$3" 'BEGIN {printf "%.2f", a / b}')"
}

if part 1; then
loadavg
echo "1. load of $pair_rows rows ($pair_machines machines), ms (yardstick 1: the bulk load; 2: the conversion alone)"
bench_pairs "  SQLite auditact /L" "sqlite_load $pair_machines" "sqlite_import $pair_machines" \
  "bench_wall convert_logs $pair_machines"
report "$pair_rows" "$bench_a" "$bench_b"
same "$(dump_sqlite a.db)" "$(dump_sqlite b.db)" SQLite
bench_pairs "  PostgreSQL auditact /L" "pg_load $pair_machines" "pg_copy $pair_machines" \
  "bench_wall convert_logs $pair_machines"
report "$pair_rows" "$bench_a" "$bench_b"
same "$(dump_pg fleeta)" "$(dump_pg fleetb)" PostgreSQL
fi
loadavg
echo "   one load of all $all_rows rows ($machines machines), ms"
ta=$(sqlite_load "$machines") tb=$(sqlite_import "$machines")
echo "  SQLite auditact /L $ta | .import $tb"
report "$all_rows" "$ta" "$tb"
same "$(dump_sqlite a.db)" "$(dump_sqlite b.db)" SQLite
ta=$(pg_load "$machines") tb=$(pg_copy "$machines")
echo "  PostgreSQL auditact /L $ta | COPY $tb"
report "$all_rows" "$ta" "$tb"
same "$(dump_pg fleeta)" "$(dump_pg fleetb)" PostgreSQL
loadavg

# 2. One user's rows among 10 M: the loaded table (a.db, fleeta) and nine copies of its rows under
# other machine IDs, made by SQL.
if part 2; then
user=U0500
query="SELECT * FROM fleet_activity WHERE primary_name = '$user' ORDER BY source_log, place, machine_id"
cp a.db q.db
rest=$(sqlite3 q.db "SELECT group_concat(name, ', ') FROM pragma_table_info('fleet_activity') WHERE name <> 'machine_id'")
sqlite3 q.db "INSERT INTO fleet_activity (machine_id, $rest) SELECT machine_id || 'C' || k, $rest FROM fleet_activity, (WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM c WHERE k < 9) SELECT k FROM c)"
psql_on fleeta -c "INSERT INTO fleet_activity (machine_id, $rest) SELECT machine_id || 'C' || k, $rest FROM fleet_activity, generate_series(1, 9) k" -c "ANALYZE fleet_activity"
echo "2. one user's rows ($user) among $(sqlite3 q.db 'SELECT COUNT(*) FROM fleet_activity') rows (SQLite) and $(psql_on fleeta -At -c 'SELECT COUNT(*) FROM fleet_activity') (PostgreSQL): $(sqlite3 q.db "SELECT COUNT(*) FROM fleet_activity WHERE primary_name = '$user'") rows"
echo "  SQLite plan:"
sqlite3 q.db "EXPLAIN QUERY PLAN $query" | sed 's/^/    /'
echo "  SQLite, the query alone (sqlite3 .timer), twice: the pages on disk, then in memory"
printf '.timer on\n%s;\n%s;\n' "$query" "$query" | sqlite3 q.db | sed -n 's/^Run Time/    Run Time/p'
echo "  PostgreSQL plan:"
psql_on fleeta -c "EXPLAIN ANALYZE $query" | sed 's/^/    /'
empty() { bench_wall wine "$win/startup_bench.exe" --exit; }
empty >/dev/null
loadavg
echo "  ms (yardstick 1: the bare SQL by the engine's own client, a whole process; 2: an empty Wine program)"
bench_pairs "  SQLite auditact /Q user=" \
  "bench_wall wine '$win/auditact.exe' '/Q$(sqlite_conn "$tmp/q.db")' user=$user 'out=$(suite_winpath "$tmp/q.cdf")'" \
  "bench_wall sqlite3 q.db \"$query\"" empty
bench_pairs "  PostgreSQL auditact /Q user=" \
  "bench_wall wine '$win/auditact.exe' '/Q$(pg_conn fleeta)' user=$user 'out=$(suite_winpath "$tmp/p.cdf")'" \
  "bench_wall psql_on fleeta -At -c \"$query\"" empty
cmp q.cdf p.cdf && echo "  both engines wrote the same $(wc -l <q.cdf) rows"
fi

# 3. The CDF of /Q: every row of the 1 M-row table (loaded by auditact for SQLite, by COPY for
# PostgreSQL, whose table took the copies), beside the conversion writer of one log of about as many rows.
if part 3; then
"$host/audit_gen" logs/big.log $((records * machines)) BIG 1000 >/dev/null
cp logs/big.log "$tmp/kv/AUDIT.LOG"
wine "$win/auditact.exe" "/C$(suite_winpath "$tmp/conv.cdf")" >/dev/null
conv_rows=$(wc -l <conv.cdf)
loadavg
echo "3. the CDF of /Q: all $all_rows rows of the table, ms (yardstick 1: auditact /C of a log of $conv_rows rows; 2: the bare SQL by the engine's own client)"
all="SELECT * FROM fleet_activity ORDER BY source_log, place, machine_id"
for engine in SQLite PostgreSQL; do
  if [ $engine = SQLite ]; then
    conn=$(sqlite_conn "$tmp/a.db") bare="sqlite3 a.db \"$all\""
  else
    conn=$(pg_conn fleetb) bare="psql_on fleetb -At -c \"$all\""
  fi
  bench_pairs "  $engine auditact /Q" \
    "bench_wall wine '$win/auditact.exe' '/Q$conn' 'out=$(suite_winpath "$tmp/all.cdf")'" \
    "bench_wall wine '$win/auditact.exe' '/C$(suite_winpath "$tmp/conv.cdf")'" "bench_wall $bare"
  echo "  rows a second: /Q $(rate "$all_rows" "$bench_a"), the conversion writer $(rate "$conv_rows" "$bench_b")"
  [ "$(wc -l <all.cdf)" = "$all_rows" ] || echo "  /Q WROTE $(wc -l <all.cdf) ROWS"
done
fi
loadavg
cd /
