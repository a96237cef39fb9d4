#!/usr/bin/env bash
# Audacity's own plug-in scan of the built bundle, as a Linux user's first start of Audacity runs it: a fresh
# configuration, the bundle in LV2_PATH, a display of its own. Audacity validates each plug-in in a child
# process and writes its verdicts to pluginregistry.cfg; the bundle's entry must say Enabled=1 and Valid=1.
# As root, Audacity runs as nobody (an ordinary user), in a mount namespace where the system's LV2 folders,
# which it always adds to LV2_PATH, are hidden.
#   audacity-scan-test.sh BUNDLE PLUGIN_URI
set -euo pipefail
bundle=$(realpath "$1")
uri=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/.config/audacity" "$scratch/lv2" "$scratch/tmp" "$scratch/empty"
cp -R "$bundle" "$scratch/lv2/"
# No welcome dialog: a first start otherwise waits for it to be closed.
printf '[GUI]\nShowSplashScreen=0\n[Directories]\nTempDir=%s\n' "$scratch/tmp" > "$scratch/home/.config/audacity/audacity.cfg"
registry=$scratch/home/.config/audacity/pluginregistry.cfg

# The bundle's section of the registry, once the scan has written it whole.
entry() {
    [ -f "$registry" ] && awk -v uri="$uri" '
        /^\[/ { if (found) exit; n = 0; next }
        { line[++n] = $0 }
        $0 == "Path=" uri { found = 1; for (i = 1; i <= n; i++) print line[i]; next }
        found { print }' "$registry" 2> /dev/null
}

run_as=()
isolate=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$scratch"
    chmod 755 "$scratch"
    run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    isolate=(unshare -m --propagation private sh -c 'for d in /usr/lib/lv2 /usr/local/lib/lv2; do
                 [ -d "$d" ] && mount --bind "$0" "$d"; done; exec "$@"' "$scratch/empty")
fi

# In a process group of its own, which ends whole: Xvfb, Audacity and the scan's children.
setsid "${isolate[@]}" "${run_as[@]}" env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache" TMPDIR="$scratch/tmp" \
    LANG=C.UTF-8 LV2_PATH="$scratch/lv2" NO_AT_BRIDGE=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" audacity > "$scratch/audacity.log" 2>&1 &
audacity=$!

for _ in $(seq 240); do
    entry | grep -q '^Valid=' && break
    kill -0 "$audacity" 2> /dev/null || break
    sleep 0.5
done
sleep 1
verdict=$(entry | grep -E '^(Enabled|Valid)=' || true)
kill -TERM -- -"$audacity" 2> /dev/null || true
wait "$audacity" 2> /dev/null || true

echo "Audacity's entry for $uri:" ${verdict:-none}
[ "$(echo $verdict)" = "Enabled=1 Valid=1" ]
