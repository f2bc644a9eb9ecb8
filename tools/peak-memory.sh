#!/usr/bin/env bash
# Peak resident memory of kelvo-expand (default output, --json, --parse) on a generated
# file of ordinary instrumented functions, in bytes per input byte. Big inputs need
# several GB: run one at a time.
#
# Usage: tools/peak-memory.sh [MEGABYTES] [KELVO_EXPAND_BINARY]   (default: 50 build/kelvo-expand)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-50}
expand=${2:-$root/build/kelvo-expand}
[ -x "$expand" ] || { echo "no $expand: build first" >&2; exit 2; }
input=$(mktemp --suffix=.rs)
trap 'rm -f "$input"' EXIT

# Functions of the shapes users write: free functions, methods, async, err/ret, skip, fields.
awk -v limit=$((mb * 1000000)) 'BEGIN {
  for (i = 0; size < limit; i++) {
    f = sprintf("/// Loads record %d.\n#[instrument(skip(conn), err)]\npub fn load_%d(conn: &Conn, id: u64, name: &str) -> Result<Vec<u8>, Error> {\n    let row = conn.query(\"select * from t where id = ?\", &[&id])?;\n    if row.is_empty() { return Err(Error::missing(id)); }\n    Ok(row.iter().map(|b| b ^ 0x5a).collect())\n}\n\nimpl Store%d {\n    #[instrument(level = \"debug\", ret, fields(len = self.items.len()))]\n    fn get(&self, key: &str) -> Option<&Item> { self.items.get(key) }\n\n    #[instrument(name = \"store.put\", skip_all)]\n    async fn put(&mut self, key: String, value: Item) -> bool {\n        let old = self.items.insert(key, value).await;\n        match old { Some(_) => false, None => true }\n    }\n}\n\n", i, i, i)
    printf "%s", f
    size += length(f)
  }
}' > "$input"
bytes=$(stat -c %s "$input")
echo "input: $bytes bytes"

for mode in default --json --parse; do
  args=("$input")
  [ "$mode" = default ] || args=("$mode" "$input")
  kb=$( { /usr/bin/time -v "$expand" "${args[@]}" > /dev/null; } 2>&1 | awk '/Maximum resident set size/ { print $NF }')
  awk -v m="$mode" -v kb="$kb" -v n="$bytes" 'BEGIN { printf "%-8s peak %d MB, %.1f bytes per input byte\n", m, kb / 1024, kb * 1024 / n }'
done
