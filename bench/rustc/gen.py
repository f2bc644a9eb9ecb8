#!/usr/bin/env python3
"""Writes a crate of N functions of varied shapes, each under one attribute.

usage: gen.py DIR N ATTR    (ATTR: instrument | identity | peer)
"""
import os
import sys

SHAPES = [
    ("", "fn f{i}(a: u32, b: &str) -> u32 {{ let c = a + b.len() as u32; c * 2 }}"),
    ("(level = \"debug\", skip(data), err)",
     "fn f{i}(id: u64, data: Vec<u8>) -> Result<usize, String> {{\n"
     "    if data.is_empty() {{ return Err(format!(\"empty {{}}\", id)); }}\n"
     "    let mut n = 0usize;\n    for b in &data {{ n += *b as usize; }}\n    Ok(n)\n}}"),
    ("(ret, fields(kind = \"calc\", n = n * 2))",
     "fn f{i}(n: i64, (x, y): (i32, i32)) -> i64 {{ match n {{ 0 => 1, k if k < 0 => -k, _ => n + (x * y) as i64 }} }}"),
    ("(name = \"async_work\", err(Debug))",
     "async fn f{i}(s: String) -> Result<String, std::fmt::Error> {{ let t = s.to_uppercase(); Ok(t) }}"),
]


def main():
    out, n, attr = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(os.path.join(out, "src"), exist_ok=True)
    root = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(root))
    with open(os.path.join(out, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "kelvo-bench-subject"\nversion = "0.0.0"\nedition = "2021"\n'
                'publish = false\n\n[workspace]\n\n[dependencies]\n'
                f'kelvo = {{ path = "{repo}/kelvo" }}\n'
                f'kelvo-bench-identity = {{ path = "{root}/identity" }}\n'
                f'kelvo-bench-syn-peer = {{ path = "{root}/syn-peer" }}\n')
    imports = {"instrument": "use kelvo::instrument;",
               "identity": "use kelvo_bench_identity::identity;",
               "peer": "use kelvo_bench_syn_peer::instrument as peer;"}
    lines = ["#![allow(dead_code, unused_imports, clippy::all)]", imports[attr]]
    for i in range(n):
        args, body = SHAPES[i % len(SHAPES)]
        lines.append(f"#[{attr}{'' if attr == 'identity' else args}]")
        lines.append(body.format(i=i))
    with open(os.path.join(out, "src", "lib.rs"), "w") as f:
        f.write("\n".join(lines) + "\n")


main()
