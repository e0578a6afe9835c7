#!/usr/bin/env bash
# The meter page end to end: the program (sharing on) serves it, advertised
# as "_http._tcp", and the system's chromium shows the stand-in mixer's
# meters: green where it sends a signal, an empty track where it sends
# silence, the held peak line where the page's layout puts it, side by side on a desktop and stacked on a phone; when the
# program stops the page dims within the staleness time, and when it starts
# again the meters come back without a reload. PEAKWELL_SCREENSHOT_DIR keeps
# the screenshots.
here="$PEAKWELL_SOURCE_DIR/tests/ui/browser"
node_dir=${PEAKWELL_NODE_DIR:-$PEAKWELL_BIN_DIR/../tests/browser-node}

# Outside the private network namespace, once per lock file: the driver
# from the npm registry (no browser download; the system's chromium is used).
if [ "${PEAKWELL_IN_SANDBOX:-}" != 1 ]; then
    [ -x /usr/bin/chromium ] || { echo "SKIP: chromium is not installed"; exit 77; }
    command -v npm >/dev/null || { echo "SKIP: npm is not installed"; exit 77; }
    mkdir -p "$node_dir"
    if ! cmp -s "$here/package-lock.json" "$node_dir/package-lock.json" || [ ! -d "$node_dir/node_modules" ]; then
        cp "$here/package.json" "$here/package-lock.json" "$node_dir/"
        (cd "$node_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund) ||
            { echo "FAIL: npm ci"; exit 1; }
    fi
fi

source "$PEAKWELL_SOURCE_DIR/tests/integration/dns_sd/lib_avahi_sandbox.sh"
sandbox_enter "$@"
bin=$PEAKWELL_BIN_DIR
cp "$here/meter_page_test.mjs" "$node_dir/"

start_avahi

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
LISTEN_PORT=$(free_port)
MIXER_PORT=$(free_port)
PAGE_PORT=$(free_port)
device='Browser Test'
"$bin/peakwell-sim" --host 127.0.0.1 --port "$LISTEN_PORT" --incoming-port "$MIXER_PORT" \
    --inputs 8 --playbacks 8 --outputs 8 --stereo none --device "$device" >"$SANDBOX_DIR/sim.log" 2>&1 &
SANDBOX_PIDS+=("$!")

mkdir -p "$SANDBOX_DIR/config/peakwell" "$SANDBOX_DIR/runtime"
chmod 700 "$SANDBOX_DIR/runtime"
cat >"$SANDBOX_DIR/config/peakwell/defaults.json" <<JSON
{
  "hasShownConnectionHelp": true,
  "totalMixHost": "127.0.0.1",
  "totalMixListenPort": "$LISTEN_PORT",
  "totalMixSendPort": "$MIXER_PORT",
  "channels.Input": 8,
  "channels.Playback": 8,
  "channels.Output": 8,
  "sharesMobileMeters": true,
  "webViewerPort": $PAGE_PORT
}
JSON

cat >"$SANDBOX_DIR/config.json" <<JSON
{
  "url": "http://127.0.0.1:$PAGE_PORT/",
  "deviceName": "$device",
  "program": ["$bin/peakwell"],
  "env": {"XDG_CONFIG_HOME": "$SANDBOX_DIR/config", "XDG_RUNTIME_DIR": "$SANDBOX_DIR/runtime",
          "QT_QPA_PLATFORM": "offscreen", "DISPLAY": ""},
  "screenshots": "${PEAKWELL_SCREENSHOT_DIR:-}"
}
JSON

# The page's advertisement, checked while the test runs the program.
(
    sleep 3
    SERVICE_TYPE=_http._tcp wait_for_service 'Peakwell' "$PAGE_PORT" >"$SANDBOX_DIR/http-service.out" 2>&1 &&
        echo found >>"$SANDBOX_DIR/http-service.out"
) &
SANDBOX_PIDS+=("$!")

node "$node_dir/meter_page_test.mjs" "$SANDBOX_DIR/config.json" || fail "the page test failed"
grep -q '^found$' "$SANDBOX_DIR/http-service.out" ||
    fail "the page was not advertised as _http._tcp: $(cat "$SANDBOX_DIR/http-service.out")"
echo PASS
