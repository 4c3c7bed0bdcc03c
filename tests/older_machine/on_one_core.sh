#!/bin/sh
# Runs a command pinned to one core, the first that this process may use, so
# that the libraries it loads size their thread pools for a one-core machine.
set -eu
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
exec taskset -c "$cpu" "$@"
