//! One HTTP/1.1 `POST` of a request body, over a plain TCP connection.

use std::io::{self, Read, Write};
use std::net::{TcpStream, ToSocketAddrs};
use std::time::{Duration, Instant};

use super::endpoint::Endpoint;

/// How one attempt ended.
#[derive(Debug, PartialEq, Eq)]
pub(crate) enum Outcome {
    /// A 2xx answer.
    Sent,
    /// Worth trying again: no connection, no answer in time, 429 or 5xx;
    /// `after` is the server's `Retry-After`.
    Retry {
        why: String,
        after: Option<Duration>,
    },
    /// Trying again would not help.
    Failed(String),
}

// Enough for any status line and headers a collector sends.
const HEAD_LIMIT: usize = 16 * 1024;

/// Posts `body` as `application/x-protobuf` to `endpoint`, giving up at `deadline`.
pub(crate) fn post(endpoint: &Endpoint, body: &[u8], deadline: Instant) -> Outcome {
    match exchange(endpoint, body, deadline) {
        Ok(head) => answer(&head),
        Err(error) => Outcome::Retry {
            why: error.to_string(),
            after: None,
        },
    }
}

fn exchange(endpoint: &Endpoint, body: &[u8], deadline: Instant) -> io::Result<Vec<u8>> {
    let left = || {
        deadline
            .checked_duration_since(Instant::now())
            .filter(|left| !left.is_zero())
            .ok_or_else(|| io::Error::new(io::ErrorKind::TimedOut, "no answer in time"))
    };
    let mut stream = None;
    let mut last = io::Error::new(io::ErrorKind::NotFound, "the host has no address");
    for address in (endpoint.host.as_str(), endpoint.port).to_socket_addrs()? {
        match TcpStream::connect_timeout(&address, left()?) {
            Ok(connected) => {
                stream = Some(connected);
                break;
            }
            Err(error) => last = error,
        }
    }
    let mut stream = stream.ok_or(last)?;
    let mut request = format!(
        "POST {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: {}/{}\r\n\
         Content-Type: application/x-protobuf\r\nContent-Length: {}\r\nConnection: close\r\n\r\n",
        endpoint.path,
        endpoint.authority(),
        env!("CARGO_PKG_NAME"),
        env!("CARGO_PKG_VERSION"),
        body.len()
    )
    .into_bytes();
    request.extend_from_slice(body);
    stream.set_write_timeout(Some(left()?))?;
    stream.write_all(&request)?;
    let mut head = Vec::new();
    let mut chunk = [0u8; 2048];
    while !head.windows(4).any(|w| w == b"\r\n\r\n") && head.len() < HEAD_LIMIT {
        stream.set_read_timeout(Some(left()?))?;
        let n = match stream.read(&mut chunk) {
            Ok(0) => break,
            Ok(n) => n,
            Err(e) if e.kind() == io::ErrorKind::Interrupted => continue,
            Err(e) if e.kind() == io::ErrorKind::WouldBlock => {
                return Err(io::Error::new(io::ErrorKind::TimedOut, "no answer in time"))
            }
            Err(e) => return Err(e),
        };
        head.extend_from_slice(&chunk[..n]);
    }
    Ok(head)
}

/// What the status line and headers of an answer say.
fn answer(head: &[u8]) -> Outcome {
    let text = String::from_utf8_lossy(head);
    let mut lines = text.split("\r\n");
    let status = lines
        .next()
        .filter(|line| line.starts_with("HTTP/1."))
        .and_then(|line| line.split(' ').nth(1))
        .and_then(|code| code.parse::<u16>().ok());
    let status = match status {
        Some(status) => status,
        None if head.is_empty() => {
            return Outcome::Retry {
                why: "the connection closed without an answer".into(),
                after: None,
            }
        }
        None => return Outcome::Failed("the answer is not HTTP/1.x".into()),
    };
    let after = lines
        .take_while(|line| !line.is_empty())
        .filter_map(|line| line.split_once(':'))
        .find(|(name, _)| name.trim().eq_ignore_ascii_case("retry-after"))
        .and_then(|(_, value)| value.trim().parse::<u64>().ok())
        .map(Duration::from_secs);
    match status {
        200..=299 => Outcome::Sent,
        429 | 500..=599 => Outcome::Retry {
            why: format!("the collector answered {}", status),
            after,
        },
        _ => Outcome::Failed(format!("the collector answered {}", status)),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn answers_read_from_the_status_line_and_retry_after() {
        let retry = |why: &str, after: Option<u64>| Outcome::Retry {
            why: why.into(),
            after: after.map(Duration::from_secs),
        };
        let cases = [
            ("HTTP/1.1 200 OK\r\n\r\n", Outcome::Sent),
            (
                "HTTP/1.0 202 Accepted\r\nContent-Length: 0\r\n\r\n",
                Outcome::Sent,
            ),
            (
                "HTTP/1.1 503 Busy\r\nretry-after: 2\r\n\r\n",
                retry("the collector answered 503", Some(2)),
            ),
            (
                "HTTP/1.1 429 Slow\r\nRetry-After: soon\r\n\r\n",
                retry("the collector answered 429", None),
            ),
            // A Retry-After in the body is not a header.
            (
                "HTTP/1.1 500 X\r\n\r\nRetry-After: 9",
                retry("the collector answered 500", None),
            ),
            (
                "HTTP/1.1 400 Bad\r\n\r\n",
                Outcome::Failed("the collector answered 400".into()),
            ),
            (
                "HTTP/1.1 301 Moved\r\nLocation: http://elsewhere/\r\n\r\n",
                Outcome::Failed("the collector answered 301".into()),
            ),
            (
                "SSH-2.0-OpenSSH\r\n",
                Outcome::Failed("the answer is not HTTP/1.x".into()),
            ),
            ("", retry("the connection closed without an answer", None)),
        ];
        for (head, want) in cases {
            assert_eq!(answer(head.as_bytes()), want, "{:?}", head);
        }
    }
}
