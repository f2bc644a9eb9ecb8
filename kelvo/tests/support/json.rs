//! Just enough JSON to read the messages of cargo and rustc.

use std::collections::BTreeMap;

#[derive(Clone, Debug, PartialEq)]
pub enum Json {
    Null,
    Bool(bool),
    Number(f64),
    Str(String),
    Array(Vec<Json>),
    Object(BTreeMap<String, Json>),
}

impl Json {
    /// The member `key` of an object; `Null` for anything else.
    pub fn get(&self, key: &str) -> &Json {
        match self {
            Json::Object(members) => members.get(key).unwrap_or(&Json::Null),
            _ => &Json::Null,
        }
    }

    pub fn as_str(&self) -> Option<&str> {
        match self {
            Json::Str(s) => Some(s),
            _ => None,
        }
    }

    pub fn as_array(&self) -> &[Json] {
        match self {
            Json::Array(items) => items,
            _ => &[],
        }
    }

    pub fn as_u64(&self) -> Option<u64> {
        match self {
            Json::Number(n) if *n >= 0.0 => Some(*n as u64),
            _ => None,
        }
    }
}

pub fn parse(text: &str) -> Result<Json, String> {
    let mut parser = Parser {
        chars: text.chars().collect(),
        at: 0,
    };
    let value = parser.value()?;
    parser.blank();
    match parser.at == parser.chars.len() {
        true => Ok(value),
        false => Err(format!("text after the value at {}", parser.at)),
    }
}

struct Parser {
    chars: Vec<char>,
    at: usize,
}

impl Parser {
    fn blank(&mut self) {
        while matches!(self.chars.get(self.at), Some(c) if c.is_whitespace()) {
            self.at += 1;
        }
    }

    fn next(&mut self) -> Result<char, String> {
        let c = *self.chars.get(self.at).ok_or("unexpected end")?;
        self.at += 1;
        Ok(c)
    }

    fn expect(&mut self, word: &str) -> Result<(), String> {
        for want in word.chars() {
            if self.next()? != want {
                return Err(format!("expected {:?} at {}", word, self.at));
            }
        }
        Ok(())
    }

    fn value(&mut self) -> Result<Json, String> {
        self.blank();
        match self.chars.get(self.at).copied().ok_or("unexpected end")? {
            'n' => self.expect("null").map(|_| Json::Null),
            't' => self.expect("true").map(|_| Json::Bool(true)),
            'f' => self.expect("false").map(|_| Json::Bool(false)),
            '"' => self.string().map(Json::Str),
            '[' => {
                self.at += 1;
                let mut items = Vec::new();
                self.blank();
                if self.chars.get(self.at) == Some(&']') {
                    self.at += 1;
                    return Ok(Json::Array(items));
                }
                loop {
                    items.push(self.value()?);
                    self.blank();
                    match self.next()? {
                        ',' => continue,
                        ']' => return Ok(Json::Array(items)),
                        c => return Err(format!("unexpected {:?} in an array", c)),
                    }
                }
            }
            '{' => {
                self.at += 1;
                let mut members = BTreeMap::new();
                self.blank();
                if self.chars.get(self.at) == Some(&'}') {
                    self.at += 1;
                    return Ok(Json::Object(members));
                }
                loop {
                    self.blank();
                    let key = self.string()?;
                    self.blank();
                    self.expect(":")?;
                    members.insert(key, self.value()?);
                    self.blank();
                    match self.next()? {
                        ',' => continue,
                        '}' => return Ok(Json::Object(members)),
                        c => return Err(format!("unexpected {:?} in an object", c)),
                    }
                }
            }
            _ => {
                let start = self.at;
                while matches!(self.chars.get(self.at), Some(c) if "+-.eE0123456789".contains(*c)) {
                    self.at += 1;
                }
                let text: String = self.chars[start..self.at].iter().collect();
                text.parse()
                    .map(Json::Number)
                    .map_err(|_| format!("bad value at {}", start))
            }
        }
    }

    fn string(&mut self) -> Result<String, String> {
        self.expect("\"")?;
        let mut out = String::new();
        loop {
            match self.next()? {
                '"' => return Ok(out),
                '\\' => match self.next()? {
                    'n' => out.push('\n'),
                    't' => out.push('\t'),
                    'r' => out.push('\r'),
                    'b' => out.push('\u{8}'),
                    'f' => out.push('\u{c}'),
                    'u' => {
                        let unit = self.hex4()?;
                        // A surrogate pair stands for one character beyond the basic plane.
                        let code = if (0xD800..0xDC00).contains(&unit) {
                            self.expect("\\u")?;
                            let low = self.hex4()?;
                            0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)
                        } else {
                            unit
                        };
                        out.push(char::from_u32(code).ok_or("bad \\u escape")?);
                    }
                    c => out.push(c),
                },
                c => out.push(c),
            }
        }
    }

    fn hex4(&mut self) -> Result<u32, String> {
        let mut value = 0;
        for _ in 0..4 {
            let digit = self.next()?.to_digit(16).ok_or("bad hex digit")?;
            value = value * 16 + digit;
        }
        Ok(value)
    }
}

#[test]
fn reads_what_cargo_writes() {
    let text = r#" {"reason":"compiler-message","n":[1, -2.5e1, true, null],
        "message":{"rendered":"a\n\"b\" \u00e9\ud83d\ude00","spans":[]}} "#;
    let value = parse(text).unwrap();
    assert_eq!(value.get("reason").as_str(), Some("compiler-message"));
    assert_eq!(value.get("n").as_array()[1], Json::Number(-25.0));
    assert_eq!(
        value.get("message").get("rendered").as_str(),
        Some("a\n\"b\" é😀")
    );
    assert_eq!(value.get("missing"), &Json::Null);
    for bad in ["{", "[1,]", "\"open", "{\"a\" 1}", "1 2"] {
        assert!(parse(bad).is_err(), "{}", bad);
    }
}
