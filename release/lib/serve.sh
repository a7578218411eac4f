# shellcheck shell=bash
# shellcheck disable=SC2154,SC2034 # $work is make_work_folder's; $address is read by the caller
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# A web server on 127.0.0.1 for a check's stand-ins, in its work folder:
#   source release/lib/serve.sh   (after cmake/shell/common.sh, and make_work_folder)
# serve FOLDER: serves it at a port that the system gives, and sets $address to
# http://127.0.0.1:PORT; serve_stop stops it (a check's EXIT trap calls it too).
server=""
serve() {
  # -u: it says which port it took at once, not when its output buffer fills. Its log is made
  # first: the shell opens it in the server's own process, which may come after the first read.
  : >"$work/server.log"
  python3 -u -m http.server --bind 127.0.0.1 --directory "$1" 0 >"$work/server.log" 2>&1 &
  server=$!
  local port="" tries=0
  while [ -z "$port" ] && [ "$tries" -lt 100 ] && kill -0 "$server" 2>/dev/null; do
    sleep 0.1
    tries=$((tries + 1))
    port=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\) .*/\1/p' "$work/server.log")
  done
  [ -n "$port" ] || fail "the server on 127.0.0.1 did not start:" "$work/server.log"
  address=http://127.0.0.1:$port
}
serve_stop() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  server=""
}
