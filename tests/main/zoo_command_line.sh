#!/usr/bin/env bash
# Runs the real program with --help, --version and a mistyped option on no
# display at all (no X, no Wayland, no Qt platform chosen): each must answer
# on its stream with the exact text and status, before any window or
# platform plugin exists; and --version on a terminal as well.
#
#   zoo_command_line.sh VERSION [RUNNER...] PROGRAM
#
# RUNNER is what runs a cross-built program here (Wine for zoo.exe).
set -euo pipefail

VERSION=${1:?usage: zoo_command_line.sh VERSION [RUNNER...] PROGRAM}
shift
(($# > 0)) || { echo "usage: zoo_command_line.sh VERSION [RUNNER...] PROGRAM" >&2; exit 2; }
ZOO=("$@")
# No display of any kind.
RUN_ZOO=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${ZOO[@]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cwd"
cd "$work/cwd"  # whatever the program might write lands here
out=$work/out
err=$work/err

HELP='Использование: zoo [параметры]
База Зоопарк: реестр животных зоопарка. Окно показывает по одной записи;
реестр сохраняется в файл dannie.txt в текущей папке.

Параметры:
  -h, --help     Показать эту справку и выйти
  -v, --version  Показать версию и выйти

Принимаются и стандартные параметры Qt, например -platform и -style.'
REFUSAL='zoo: неизвестный параметр «--bogus»
Справка о параметрах: zoo --help'

failures=0
# check ARGUMENT STATUS STDOUT STDERR
check() {
  local status=0
  "${RUN_ZOO[@]}" "$1" >"$out" 2>"$err" || status=$?
  if [[ "$status" != "$2" || "$(<"$out")" != "$3" || "$(<"$err")" != "$4" ]]; then
    echo "FAIL: zoo $1 ended with status $status (expected $2)" >&2
    diff -u <(printf '%s\n' "$3") "$out" >&2 || true
    diff -u <(printf '%s\n' "$4") "$err" >&2 || true
    failures=$((failures + 1))
  fi
}

check --help 0 "$HELP" ""
check -h 0 "$HELP" ""
check --version 0 "База Зоопарк $VERSION" ""
check -v 0 "База Зоопарк $VERSION" ""
check --bogus 2 "" "$REFUSAL"

# On a terminal the same words must arrive. (On Windows that is a console,
# which takes the text as UTF-16 whatever its code page.) The terminal's own
# control sequences and carriage returns are dropped before comparing.
if ! script -qec true /dev/null >/dev/null 2>&1 </dev/null; then
  echo "SKIP: zoo --version on a terminal: no pseudo-terminal can be opened here" >&2
else
  status=0
  script -qec "$(printf '%q ' "${RUN_ZOO[@]}") --version" /dev/null >"$out" 2>&1 </dev/null ||
    status=$?
  shown=$(tr -d '\r' <"$out" | sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g')
  if [[ "$status" != 0 || "$shown" != "База Зоопарк $VERSION" ]]; then
    echo "FAIL: zoo --version on a terminal ended with status $status and showed:" >&2
    od -c "$out" | head -n 8 >&2
    failures=$((failures + 1))
  fi
fi

if [[ -n "$(ls -A)" ]]; then
  echo "FAIL: the program left files behind: $(ls -A)" >&2
  failures=$((failures + 1))
fi
((failures == 0))
