#!/usr/bin/env bash
# Writes MEGABYTES of ordinary instrumented functions (free functions, methods,
# async, err/ret, skip, fields) to stdout: the input of the memory and parse benchmarks.
#
# Usage: bench/gen-instrumented.sh MEGABYTES > FILE.rs
set -euo pipefail
awk -v limit=$(($1 * 1000000)) 'BEGIN {
  for (i = 0; size < limit; i++) {
    f = sprintf("/// Loads record %d.\n#[instrument(skip(conn), err)]\npub fn load_%d(conn: &Conn, id: u64, name: &str) -> Result<Vec<u8>, Error> {\n    let row = conn.query(\"select * from t where id = ?\", &[&id])?;\n    if row.is_empty() { return Err(Error::missing(id)); }\n    Ok(row.iter().map(|b| b ^ 0x5a).collect())\n}\n\nimpl Store%d {\n    #[instrument(level = \"debug\", ret, fields(len = self.items.len()))]\n    fn get(&self, key: &str) -> Option<&Item> { self.items.get(key) }\n\n    #[instrument(name = \"store.put\", skip_all)]\n    async fn put(&mut self, key: String, value: Item) -> bool {\n        let old = self.items.insert(key, value).await;\n        match old { Some(_) => false, None => true }\n    }\n}\n\n", i, i, i)
    printf "%s", f
    size += length(f)
  }
}'
