#!/usr/bin/env python3
"""Writes the tables of kelvo-instrument/engine/platform/lex/lexer_unicode.cpp
from the Unicode character database (Debian's unicode-data package installs it
in /usr/share/unicode).

The lexer follows the identifier rules of the oldest compiler the crates
support, Rust 1.63, which are those of Unicode 14. A newer database serves
too: a character assigned after the version asked for (its DerivedAge) is
taken as unassigned, which is what that version's database says of it.

  unicode_tables.py [--data DIR] [--version 14]           rewrite the tables in place
  unicode_tables.py [--data DIR] [--version 14] --check   fail when they differ (exit 77 without the data)
"""
import argparse
import re
import sys
from pathlib import Path

TARGET = Path(__file__).resolve().parent.parent / "kelvo-instrument/engine/platform/lex/lexer_unicode.cpp"
WIDTH = 110
MAX = 0x10FFFF
DATA_FILES = ["DerivedAge.txt", "UnicodeData.txt", "DerivedCoreProperties.txt", "DerivedNormalizationProps.txt"]


def data_lines(path):
    """The fields of each data line of a UCD file, comments dropped."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_points(field):
    lo, _, hi = field.partition("..")
    return range(int(lo, 16), int(hi or lo, 16) + 1)


def file_version(path):
    """The version a UCD file names in its first line, e.g. `# DerivedAge-15.0.0.txt`."""
    with open(path, encoding="utf-8") as f:
        match = re.search(r"-(\d+)\.(\d+)\.\d+\.txt", f.readline())
    if not match:
        sys.exit(f"{path}: no version in its first line")
    return int(match.group(1)), int(match.group(2))


class Database:
    def __init__(self, data, version):
        self.version = file_version(data / "DerivedAge.txt")
        if self.version < version:
            sys.exit(f"{data} holds Unicode {self.version[0]}.{self.version[1]}, older than the {version[0]}.{version[1]} asked for")
        self.assigned = set()
        for cps, age in data_lines(data / "DerivedAge.txt"):
            if tuple(int(n) for n in age.split(".")) <= version:
                self.assigned.update(code_points(cps))
        self.category = {}
        self.ccc = {}
        self.decomposition = {}
        first = None
        for fields in data_lines(data / "UnicodeData.txt"):
            cp, name, category = int(fields[0], 16), fields[1], fields[2]
            # A range is given by its first and last code points.
            if name.endswith(", First>"):
                first = cp
                continue
            for c in range(first if name.endswith(", Last>") else cp, cp + 1):
                if c not in self.assigned:
                    continue
                self.category[c] = category
                if fields[3] != "0":
                    self.ccc[c] = int(fields[3])
                if fields[5] and not fields[5].startswith("<"):
                    self.decomposition[c] = [int(p, 16) for p in fields[5].split()]
            first = None
        self.core = self.properties(data / "DerivedCoreProperties.txt")
        self.normalization = self.properties(data / "DerivedNormalizationProps.txt")

    def properties(self, path):
        """The binary properties of a file, each the set of its assigned code points."""
        sets = {}
        for fields in data_lines(path):
            if len(fields) == 2:
                sets.setdefault(fields[1], set()).update(c for c in code_points(fields[0]) if c in self.assigned)
        return sets

    def escaped_in_debug(self):
        """What the compiler writes as `\\u{...}` in a doc comment's string: what is not printable
        (controls, format characters, surrogates, private use, unassigned, separators but the space)
        and the combining marks that do not space (Mn, Me)."""
        escaped = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs", "Mn", "Me"}
        return {c for c in range(MAX + 1) if c != 0x20 and self.category.get(c, "Cn") in escaped}

    def compositions(self):
        """Primary composites: two-character canonical decompositions not excluded from composition."""
        excluded = self.normalization["Full_Composition_Exclusion"]
        return sorted((d[0], d[1], c) for c, d in self.decomposition.items() if len(d) == 2 and c not in excluded)


def ranges(chars):
    out = []
    for c in sorted(chars):
        if out and out[-1][1] == c - 1:
            out[-1][1] = c
        else:
            out.append([c, c])
    return out


def table(kind, name, rows):
    """A C++ array of rows, its items filling lines of at most WIDTH characters."""
    lines, line = [], " "
    for row in rows:
        item = " {" + ", ".join(f"0x{v:X}" if i < 2 or kind != "ClassRange" else str(v) for i, v in enumerate(row)) + "},"
        if len(line) + len(item) > WIDTH:
            lines.append(line)
            line = " "
        line += item
    lines.append(line)
    return f"const {kind} {name}[] = {{\n" + "\n".join(lines) + "\n};\n"


def class_ranges(ccc):
    out = []
    for c in sorted(ccc):
        if out and out[-1][1] == c - 1 and out[-1][2] == ccc[c]:
            out[-1][1] = c
        else:
            out.append([c, c, ccc[c]])
    return out


def tables(db):
    return {
        "kXidStart": table("CodeRange", "kXidStart", ranges(db.core["XID_Start"])),
        "kXidContinue": table("CodeRange", "kXidContinue", ranges(db.core["XID_Continue"])),
        "kDocEscaped": table("CodeRange", "kDocEscaped", ranges(db.escaped_in_debug())),
        "kCombiningClass": table("ClassRange", "kCombiningClass", class_ranges(db.ccc)),
        "kDecomposition": table("Decomposition", "kDecomposition",
                                [(c, d[0], d[1] if len(d) == 2 else 0) for c, d in sorted(db.decomposition.items())]),
        "kComposition": table("Composition", "kComposition", db.compositions()),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", type=Path, default=Path("/usr/share/unicode"))
    parser.add_argument("--version", default="14", help="the Unicode version of the tables (default 14)")
    parser.add_argument("--check", action="store_true", help="compare with the committed tables, write nothing")
    args = parser.parse_args()
    version = (tuple(int(n) for n in args.version.split(".")) + (0,))[:2]
    named = f"{version[0]}" if version[1] == 0 else f"{version[0]}.{version[1]}"
    missing = [f for f in DATA_FILES if not (args.data / f).is_file()]
    if missing:
        print(f"skipped: no Unicode data in {args.data} ({', '.join(missing)}); apt-get install unicode-data")
        sys.exit(77)
    db = Database(args.data, version)
    source = TARGET.read_text(encoding="utf-8")
    updated = source
    for name, text in tables(db).items():
        pattern = re.compile(r"^const \w+ " + name + r"\[\] = \{\n.*?^\};\n", re.S | re.M)
        if not pattern.search(updated):
            sys.exit(f"{TARGET}: no table {name}")
        updated = pattern.sub(lambda _: text, updated, count=1)
    updated = re.sub(r"\(generated from the Unicode [\d.]+ character database",
                     f"(generated from the Unicode {named} character database", updated, count=1)
    found = f"{db.version[0]}.{db.version[1]}"
    if args.check:
        if updated != source:
            sys.exit(f"{TARGET.name}: its tables are not those of Unicode {named} "
                     f"(read from the Unicode {found} data in {args.data}); "
                     f"rewrite them with tools/unicode_tables.py --version {named}")
        print(f"{TARGET.name}: the tables are those of Unicode {named} (read from Unicode {found} data)")
    elif updated != source:
        TARGET.write_text(updated, encoding="utf-8")
        print(f"{TARGET.name}: tables rewritten for Unicode {named} (from Unicode {found} data)")


if __name__ == "__main__":
    main()
