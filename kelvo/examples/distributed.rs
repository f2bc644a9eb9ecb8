//! One trace across two processes: a shop front asks a price service for
//! prices over HTTP on 127.0.0.1, passing the W3C `traceparent` header, and
//! both export their spans over OTLP to the collector of
//! `OTEL_EXPORTER_OTLP_ENDPOINT` (default `http://localhost:4318`).
//!
//! usage: distributed                 run both: the price service as a child process
//!        distributed serve N         the price service alone: prints its port, answers N requests
//!        distributed front PORT      the shop front alone, against the service on PORT

use std::io::{self, BufRead, BufReader, Read, Write};
use std::net::{TcpListener, TcpStream};
use std::process::{Command, Stdio};
use std::time::Duration;

use kelvo::fmt::otlp::{Builder, OtlpExporter};
use kelvo::trace_context::TraceContext;
use kelvo::{info, info_span, instrument, warn, Span};

const ITEMS: [&str; 3] = ["book", "pen", "unicorn"];

fn main() {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let args: Vec<&str> = args.iter().map(String::as_str).collect();
    let outcome = match args.as_slice() {
        [] => both(),
        ["serve", n] => n
            .parse()
            .map_err(|_| io_error("N is a number"))
            .and_then(serve),
        ["front", port] => port
            .parse()
            .map_err(|_| io_error("PORT is a number"))
            .and_then(front),
        _ => Err(io_error("usage: distributed [serve N | front PORT]")),
    };
    // Returning from `main` sends what is still queued, within the shutdown bound.
    if let Err(error) = outcome {
        eprintln!("distributed: {}", error);
        std::process::exit(1);
    }
}

fn io_error(message: &str) -> io::Error {
    io::Error::new(io::ErrorKind::Other, message.to_string())
}

/// Installs the exporter, named `service` unless `OTEL_SERVICE_NAME` says otherwise.
fn export_as(service: &str) -> io::Result<OtlpExporter> {
    let mut builder = Builder::from_env();
    if std::env::var_os("OTEL_SERVICE_NAME").is_none() {
        builder = builder.service_name(service);
    }
    let exporter = builder.build().map_err(|e| io_error(&e.to_string()))?;
    kelvo::subscriber::set_global_default(exporter.clone())
        .map_err(|e| io_error(&e.to_string()))?;
    Ok(exporter)
}

/// The price service in a child process, then the shop front against it.
fn both() -> io::Result<()> {
    let mut service = Command::new(std::env::current_exe()?)
        .args(["serve", &ITEMS.len().to_string()])
        .stdout(Stdio::piped())
        .spawn()?;
    let mut line = String::new();
    BufReader::new(service.stdout.take().unwrap()).read_line(&mut line)?;
    let port = line
        .trim()
        .parse()
        .map_err(|_| io_error("the service gave no port"))?;
    let fronted = front(port);
    let served = service.wait()?;
    fronted?;
    match served.success() {
        true => Ok(()),
        false => Err(io_error("the price service failed")),
    }
}

// The shop front.

fn front(port: u16) -> io::Result<()> {
    export_as("shop-front")?;
    let total = checkout(port, &ITEMS);
    println!("total: {} cents", total);
    Ok(())
}

#[instrument(skip(items), fields(items = items.len()))]
fn checkout(port: u16, items: &[&str]) -> u64 {
    let mut total = 0;
    for item in items {
        match fetch_price(port, item) {
            Ok(cents) => total += cents,
            Err(error) => warn!(item, %error, "left out"),
        }
    }
    info!(total, "checked out");
    total
}

#[instrument(err)]
fn fetch_price(port: u16, item: &str) -> Result<u64, String> {
    let mut request = format!(
        "GET /price/{} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nConnection: close\r\n",
        item, port
    );
    // The current span, this call's, is the parent of the service's span.
    if let Some(context) = Span::current().trace_context() {
        context.inject(|name, value| request.push_str(&format!("{}: {}\r\n", name, value)));
    }
    request.push_str("\r\n");
    let answer = exchange(port, &request).map_err(|e| e.to_string())?;
    let (status, body) = answer.split_once("\r\n\r\n").unwrap_or((&answer, ""));
    match status.split(' ').nth(1) {
        Some("200") => body
            .trim()
            .parse()
            .map_err(|_| format!("not a price: {:?}", body)),
        _ => Err(format!(
            "{}: {}",
            status.lines().next().unwrap_or(""),
            body.trim()
        )),
    }
}

fn exchange(port: u16, request: &str) -> io::Result<String> {
    let mut stream = TcpStream::connect(("127.0.0.1", port))?;
    stream.set_read_timeout(Some(Duration::from_secs(10)))?;
    stream.write_all(request.as_bytes())?;
    let mut answer = String::new();
    stream.read_to_string(&mut answer)?;
    Ok(answer)
}

// The price service.

fn serve(requests: usize) -> io::Result<()> {
    export_as("price-service")?;
    let listener = TcpListener::bind("127.0.0.1:0")?;
    println!("{}", listener.local_addr()?.port());
    io::stdout().flush()?;
    // A front that never calls must not leave the service behind.
    std::thread::spawn(|| {
        std::thread::sleep(Duration::from_secs(30));
        eprintln!("distributed: no request in 30 s");
        std::process::exit(1);
    });
    for stream in listener.incoming().take(requests) {
        handle(stream?)?;
    }
    Ok(())
}

fn handle(mut stream: TcpStream) -> io::Result<()> {
    stream.set_read_timeout(Some(Duration::from_secs(10)))?;
    let mut reader = BufReader::new(stream.try_clone()?);
    let mut request_line = String::new();
    reader.read_line(&mut request_line)?;
    let mut headers = Vec::new();
    loop {
        let mut line = String::new();
        if reader.read_line(&mut line)? == 0 || line.trim().is_empty() {
            break;
        }
        if let Some((name, value)) = line.split_once(':') {
            headers.push((name.trim().to_ascii_lowercase(), value.trim().to_string()));
        }
    }
    let path = request_line.split(' ').nth(1).unwrap_or("/").to_string();
    let span = info_span!("handle_request", path = %path);
    // An invalid or missing traceparent starts a trace of its own.
    let remote = TraceContext::extract(|name| {
        headers
            .iter()
            .find(|(n, _)| n == name)
            .map(|(_, v)| v.clone())
    });
    if let Some(remote) = &remote {
        span.set_remote_parent(remote);
    }
    let item = path.strip_prefix("/price/").unwrap_or("");
    let answer = match span.in_scope(|| look_up(item)) {
        Ok(cents) => format!(
            "HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\n{}",
            cents.to_string().len(),
            cents
        ),
        Err(error) => format!(
            "HTTP/1.1 404 Not Found\r\nContent-Length: {}\r\n\r\n{}",
            error.len(),
            error
        ),
    };
    stream.write_all(answer.as_bytes())
}

#[instrument(err)]
fn look_up(item: &str) -> Result<u64, String> {
    let cents = match item {
        "book" => 1250,
        "pen" => 180,
        _ => return Err(format!("no price for {:?}", item)),
    };
    info!(cents, "found");
    Ok(cents)
}
