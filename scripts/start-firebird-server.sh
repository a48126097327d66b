#!/usr/bin/env bash
# Starts Debian's Firebird server on loopback (the many-workstation road) when
# it is not running, and prints the variables with which tests reach it.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! pgrep -x firebird >/dev/null; then
  $sudo /etc/init.d/firebird3.0 start >/dev/null
  for _ in $(seq 50); do pgrep -x firebird >/dev/null && break; sleep 0.1; done
fi
password_file=/etc/firebird/3.0/SYSDBA.password
if $sudo test -r "$password_file"; then
  password=$($sudo sh -c ". $password_file && printf %s \"\$ISC_PASSWORD\"")
  echo "export GARDIX_TEST_SERVER=localhost"
  echo "export GARDIX_TEST_SERVER_USER=SYSDBA"
  echo "export GARDIX_TEST_SERVER_PASSWORD='$password'"
  # The server's own account must be able to create test databases.
  echo "export GARDIX_TEST_SERVER_DIR=/tmp/gardix-server-tests"
  $sudo install -d -m 0777 /tmp/gardix-server-tests
fi
