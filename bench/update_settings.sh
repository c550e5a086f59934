#!/usr/bin/env bash
# The updater's peak memory on a large settings.xml (default 200 MiB), served by the loopback test
# server once with its length announced and once without; the built `update` runs on Xvfb for a
# fixed time (it ends on the no-update page) under /usr/bin/time; then once more on a settings.xml
# under its limit whose build text is nearly 4 MiB.
# Usage: bash bench/update_settings.sh [MiB]
source "$(dirname "$0")/common.sh"
bench_build update
bench_start_x
mib=${1:-200}
work="$bench_home/update"
mkdir -p "$work/served/keyward_no_pass" "$work/program"
python3 - "$work/served/keyward_no_pass/settings.xml" "$mib" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0"?>\n<k><version><version>2.0.1</version><build>0009</build>'
            '</version><msg><latest_installed>')
    block = "Up to date. " * 87381  # about 1 MiB
    for _ in range(int(sys.argv[2])):
        f.write(block)
    f.write("</latest_installed></msg></k>\n")
PY
cp "$build/program/update" "$work/program/update"
python3 "$top/tests/support/http_update_server.py" --root "$work/served" >"$work/port" &
server=$!
for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
for way in "length announced:" "no length:/endless"; do
  printf '[update]\nserver=http://127.0.0.1:%s%s\n' "$port" "${way#*:}" >"$work/program/update.ini"
  /usr/bin/time -v timeout -s TERM 15 "$work/program/update" 2>"$work/time" || true
  echo "${way%%:*}: peak $(awk '/Maximum resident/ {printf "%.1f", $NF / 1024}' "$work/time") MiB"
done
kill "$server"

# A version text of nearly 4 MiB, under the file's limit: refused without being held or shown.
mkdir -p "$work/version/keyward_no_pass"
python3 - "$work/version/keyward_no_pass/settings.xml" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('<?xml version="1.0"?>\n<k><version><version>2.0.1</version><build>0009' +
            "9" * (4 * 1024 * 1024 - 300) + '</build></version><msg><latest_installed>Up to date'
            '</latest_installed></msg></k>\n')
PY
python3 "$top/tests/support/http_update_server.py" --root "$work/version" >"$work/port" &
server=$!
for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
printf '[update]\nserver=http://127.0.0.1:%s\n' "$port" >"$work/program/update.ini"
/usr/bin/time -v timeout -s TERM 15 "$work/program/update" 2>"$work/time" || true
echo "a 4 MiB version text: peak $(awk '/Maximum resident/ {printf "%.1f", $NF / 1024}' "$work/time") MiB"
kill "$server"
