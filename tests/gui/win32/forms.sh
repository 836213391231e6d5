#!/usr/bin/env bash
# The three windows of skyvane.exe held against their description in the core, by a test
# program that makes them in its own process under Wine (forms_test.cpp): at 96 dpi, and at
# 144, where every text has to show whole as well.
source "$(dirname "$0")/lib.sh"
: "${FORMS_TEST:?set FORMS_TEST to the built win32_forms_test.exe}"
start_wine
wine "$FORMS_TEST" </dev/null | tr -d '\r' || fail "the windows differ from their description at 96 dpi"
wine_down
rm -rf "$prefix"
start_wine 144
wine "$FORMS_TEST" </dev/null | tr -d '\r' || fail "the windows differ from their description at 144 dpi"
echo "forms: ok"
