#!/usr/bin/env bash
# rangebench_exports.sh PATH_TO_RANGEBENCH
# The program exports the person counter's interface so that code loaded into
# it can reach the counter it created.
set -u
symbols=$(nm -D --defined-only -C "$1") || exit 1
status=0
for wanted in 'Interface::CreateInterface()' 'Interface::Interface()' \
              'Interface::Interface(Interface const&)' 'Interface::Interface(Interface&&)' \
              'Interface::operator=(Interface const&)' 'Interface::operator=(Interface&&)' \
              'vtable for Interface'; do
  if ! grep -qF " $wanted" <<<"$symbols"; then
    echo "missing export: $wanted"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "rangebench exports Interface"
exit "$status"
