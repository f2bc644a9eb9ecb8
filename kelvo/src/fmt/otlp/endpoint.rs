//! Where spans are sent: an `http://` URL, read once and checked.

use std::fmt;

/// A parsed `http://HOST[:PORT][/PATH]` URL.
#[derive(Clone, Debug, PartialEq, Eq)]
pub(crate) struct Endpoint {
    pub host: String,
    pub port: u16,
    /// The path with its query, as sent in the request line.
    pub path: String,
}

impl fmt::Display for Endpoint {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "http://{}{}", self.authority(), self.path)
    }
}

impl Endpoint {
    /// `host:port`, an IPv6 host in brackets: as a URL and a `Host` header write it.
    pub fn authority(&self) -> String {
        match self.host.contains(':') {
            true => format!("[{}]:{}", self.host, self.port),
            false => format!("{}:{}", self.host, self.port),
        }
    }

    /// Reads `url`; only plain `http://` is spoken, without credentials in
    /// the URL, and the request goes to that host and no other.
    pub fn parse(url: &str) -> Result<Endpoint, String> {
        let shown = without_credentials(url);
        let refuse = |why: &str| Err(format!("the OTLP endpoint {:?} {}", shown, why));
        let scheme_end = url.find("://").unwrap_or(0);
        let (scheme, rest) = (&url[..scheme_end], url.get(scheme_end + 3..).unwrap_or(""));
        if scheme.eq_ignore_ascii_case("https") {
            return refuse(
                "needs TLS, which this exporter does not speak: send to a local collector or agent over http://",
            );
        }
        if !scheme.eq_ignore_ascii_case("http") {
            return refuse("is not an http:// URL");
        }
        if url.bytes().any(|b| !(b'!'..=b'~').contains(&b)) {
            return refuse("holds spaces, control characters or non-ASCII text");
        }
        let rest = rest.split('#').next().unwrap_or("");
        let authority_end = rest.find(|c| c == '/' || c == '?').unwrap_or(rest.len());
        let (authority, path) = rest.split_at(authority_end);
        if authority.contains('@') {
            return refuse("holds credentials, which would be sent in the clear");
        }
        let (host, port) = match authority.strip_prefix('[') {
            // An IPv6 address: `[::1]:4318`.
            Some(v6) => match v6.split_once(']') {
                Some((host, port)) => (host, port),
                None => return refuse("has an unclosed '['"),
            },
            None => match authority.rfind(':') {
                Some(at) => (&authority[..at], &authority[at..]),
                None => (authority, ""),
            },
        };
        if host.is_empty() {
            return refuse("has no host");
        }
        let port = match port {
            "" => 80,
            port => match port.strip_prefix(':').and_then(|p| p.parse::<u16>().ok()) {
                Some(port) if port != 0 => port,
                _ => return refuse("has an invalid port"),
            },
        };
        let path = match path {
            "" => "/".to_string(),
            p if p.starts_with('?') => format!("/{}", p),
            p => p.to_string(),
        };
        Ok(Endpoint {
            host: host.to_string(),
            port,
            path,
        })
    }
}

/// `url` with what stands before an `@` in its authority masked: a refusal
/// quotes the URL, and must not print a password with it.
fn without_credentials(url: &str) -> String {
    let start = url.find("://").map_or(0, |at| at + 3);
    let end = url[start..]
        .find(|c| c == '/' || c == '?' || c == '#')
        .map_or(url.len(), |at| start + at);
    match url[start..end].rfind('@') {
        Some(at) => format!("{}***{}", &url[..start], &url[start + at..]),
        None => url.to_string(),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn urls_accepted_and_refused() {
        let ok = |host: &str, port: u16, path: &str| {
            Ok(Endpoint {
                host: host.into(),
                port,
                path: path.into(),
            })
        };
        let cases = [
            (
                "http://localhost:4318/v1/traces",
                ok("localhost", 4318, "/v1/traces"),
            ),
            ("HTTP://127.0.0.1:9/", ok("127.0.0.1", 9, "/")),
            ("http://collector", ok("collector", 80, "/")),
            ("http://[::1]:4318/x?y=1#frag", ok("::1", 4318, "/x?y=1")),
            ("http://h:1?q", ok("h", 1, "/?q")),
        ];
        for (url, want) in cases {
            assert_eq!(Endpoint::parse(url), want, "{}", url);
        }
        let refused = [
            ("https://collector:4318", "needs TLS"),
            ("ftp://collector", "not an http:// URL"),
            ("collector:4318", "not an http:// URL"),
            ("http://user:secret@collector:4318", "credentials"),
            ("https://user:secret@collector:4318", "needs TLS"),
            ("http://user:secret@h/a b", "spaces"),
            ("user:secret@collector:4318", "not an http:// URL"),
            ("http://:4318/", "no host"),
            ("http://h:0/", "invalid port"),
            ("http://h:65536/", "invalid port"),
            ("http://h:x/", "invalid port"),
            ("http://[::1/", "unclosed"),
            ("http://h/a\r\nHost: evil", "control characters"),
            ("http://h/a b", "spaces"),
        ];
        for (url, why) in refused {
            let error = Endpoint::parse(url).unwrap_err();
            assert!(error.contains(why), "{}: {}", url, error);
            assert!(!error.contains("secret"), "{}: {}", url, error);
        }
        assert_eq!(
            Endpoint::parse("http://[::1]:4318/v1/traces")
                .unwrap()
                .to_string(),
            "http://[::1]:4318/v1/traces"
        );
    }
}
