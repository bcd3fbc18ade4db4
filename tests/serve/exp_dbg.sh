source "$(dirname "$0")/serving.sh"
start_server
start_serving
for flags in "--timeout=6000" "--virtual-time-budget=3000" "--virtual-time-budget=3000 --timeout=8000"; do
  start=$(date +%s.%N)
  dom=$(timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$(mktemp -d "$WORK/profile.XXXX")" $flags --dump-dom "http://127.0.0.1:$HTTP/" 2>/dev/null)
  end=$(date +%s.%N)
  echo "$flags: $(echo "$end - $start" | bc) s: $(grep -o '<body[^>]*>' <<<"$dom") msg=$(grep -o 'id="message"[^<]*<' <<<"$dom")"
done
