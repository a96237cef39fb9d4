#!/bin/sh
# Runs one test executable and passes on its output and exit status, but fails it when the output holds a
# framework assertion that is not named below as harmless. The test mains' logger already fails a test on
# an assertion of its own process; this catches what reaches only the output, such as the assertions of a
# plug-in that a test loads, which has a copy of the framework of its own.
#
# Harmless, and why:
# - The framework's LV2 client asserts, for each parameter, that its ID can stand in the plug-in's ttl as
#   it is (juce_LV2_Client.cpp:132 in JUCE 7.0.5, juce_audio_plugin_client_LV2.cpp:158 in 8.0.0). Vacillo's
#   IDs hold spaces, which the client writes as '_' there; hosts store automation against the IDs, so they
#   never change.
output=$(mktemp)
trap 'rm -f "$output"' EXIT

"$@" > "$output" 2>&1
status=$?
cat "$output"

if grep "JUCE Assertion failure" "$output" |
    grep -v -e 'juce_LV2_Client\.cpp:132$' -e 'juce_audio_plugin_client_LV2\.cpp:158$' | grep -q .; then
    echo "a framework assertion fired (see above)"
    exit 1
fi
exit $status
