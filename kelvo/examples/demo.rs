//! A small order desk: orders are read from text, priced, checked against
//! the stock and booked, some synchronously and some as futures that run
//! interleaved. Every step is instrumented; the spans and events print as a
//! tree on standard output.
//!
//! Run it with `cargo run --example demo`; `KELVO_LOG=trace` shows more,
//! `--chrome FILE` also writes a trace for a trace viewer and `--flame FILE`
//! a flame graph of the run as SVG.

#[allow(dead_code)]
#[path = "../tests/support/executor.rs"]
mod executor;

use std::collections::HashMap;
use std::fmt;
use std::future::Future;
use std::pin::Pin;
use std::sync::Mutex;

use executor::{block_on, join, yield_now};
use kelvo::fanout::Fanout;
use kelvo::filter::{Filter, WithFilter};
use kelvo::fmt::{ChromeTrace, FlameGraph, TreePrinter};
use kelvo::writer::Output;
use kelvo::{info, instrument, subscriber, warn};

#[derive(Debug, Clone, PartialEq)]
struct Order {
    id: u32,
    customer: String,
    sku: String,
    quantity: u32,
}

#[derive(Debug)]
enum DeskError {
    Malformed(String),
    OutOfStock { sku: String, wanted: u32, left: u32 },
}

impl fmt::Display for DeskError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            DeskError::Malformed(line) => write!(f, "cannot read order {:?}", line),
            DeskError::OutOfStock { sku, wanted, left } => {
                write!(f, "{} wanted of {}, {} left", wanted, sku, left)
            }
        }
    }
}

/// `ID CUSTOMER SKU QUANTITY`
#[instrument(level = "debug", err)]
fn parse_order(line: &str) -> Result<Order, DeskError> {
    let malformed = || DeskError::Malformed(line.to_string());
    let parts: Vec<&str> = line.split_whitespace().collect();
    match parts[..] {
        [id, customer, sku, quantity] => Ok(Order {
            id: id.parse().map_err(|_| malformed())?,
            customer: customer.to_string(),
            sku: sku.to_string(),
            quantity: quantity.parse().map_err(|_| malformed())?,
        }),
        _ => Err(malformed()),
    }
}

struct Catalog {
    prices: HashMap<&'static str, u32>,
}

impl Catalog {
    #[instrument(skip(self), ret, level = "trace")]
    fn unit_price(&self, sku: &str) -> u32 {
        self.prices.get(sku).copied().unwrap_or(100)
    }

    #[instrument(skip(self, order), fields(order.id = order.id, sku = %order.sku), ret(Display))]
    fn price(&self, order: &Order) -> u32 {
        let unit = self.unit_price(&order.sku);
        let total = unit * order.quantity;
        if order.quantity >= 10 {
            info!(discount = 10, "bulk order");
            total * 9 / 10
        } else {
            total
        }
    }
}

struct Stock {
    levels: Mutex<HashMap<String, u32>>,
}

impl Stock {
    /// Reserves the quantity; the future stands for a call to a warehouse.
    #[instrument(skip(self), err, fields(remaining = kelvo::field::Empty))]
    fn reserve<'a>(
        &'a self,
        sku: &'a str,
        quantity: u32,
    ) -> Pin<Box<dyn Future<Output = Result<u32, DeskError>> + 'a>> {
        Box::pin(async move {
            yield_now().await;
            let mut levels = self.levels.lock().unwrap();
            let left = levels.get(sku).copied().unwrap_or(0);
            if left < quantity {
                return Err(DeskError::OutOfStock {
                    sku: sku.to_string(),
                    wanted: quantity,
                    left,
                });
            }
            levels.insert(sku.to_string(), left - quantity);
            kelvo::Span::current().record("remaining", left - quantity);
            if left - quantity < 3 {
                warn!(sku, left = left - quantity, "stock is running low");
            }
            Ok(left - quantity)
        })
    }
}

#[instrument(skip(catalog, stock, order), fields(order.id = order.id, customer = %order.customer), err(level = "warn"))]
async fn handle_order(catalog: &Catalog, stock: &Stock, order: Order) -> Result<u32, DeskError> {
    let total = catalog.price(&order);
    stock.reserve(&order.sku, order.quantity).await?;
    yield_now().await;
    info!(total, "booked");
    Ok(total)
}

#[instrument(name = "desk", skip_all, fields(orders = lines.len()))]
async fn run_desk(catalog: &Catalog, stock: &Stock, lines: &[&str]) -> u32 {
    let orders: Vec<Order> = lines
        .iter()
        .filter_map(|line| parse_order(line).ok())
        .collect();
    let mut booked = 0;
    // Two orders at a time: their futures interleave, their spans stay apart.
    for pair in orders.chunks(2) {
        let (a, b) = match pair {
            [a, b] => (a.clone(), Some(b.clone())),
            [a] => (a.clone(), None),
            _ => unreachable!("chunks are never empty"),
        };
        let second = async {
            match b {
                Some(b) => handle_order(catalog, stock, b).await.ok(),
                None => None,
            }
        };
        let (first, second) = join(handle_order(catalog, stock, a), second).await;
        booked += first.ok().into_iter().chain(second).sum::<u32>();
    }
    info!(booked, "day closed");
    booked
}

/// The directives of `KELVO_LOG` (such as `info,demo::stock=trace`), `debug` when it is unset.
fn log_filter() -> Filter {
    match Filter::from_env() {
        Ok(Some(filter)) => filter,
        Ok(None) => Filter::parse("debug").unwrap_or_else(|error| fail(&error.to_string())),
        Err(error) => fail(&error.to_string()),
    }
}

fn fail(message: &str) -> ! {
    eprintln!(
        "demo: {}\nusage: demo [--chrome FILE] [--flame FILE]",
        message
    );
    std::process::exit(2)
}

/// Where the run writes: the tree on standard output, and the files the
/// arguments ask for, each with its name.
struct Outputs {
    stdout: Output,
    files: Vec<(String, Output)>,
    chrome: Option<ChromeTrace>,
    flame: Option<FlameGraph>,
}

/// The tree on standard output, and the trace and the flame graph the arguments ask for.
fn subscriber_from_args(filter: Filter) -> (Fanout, Outputs) {
    let stdout = Output::stdout();
    let mut fanout =
        Fanout::new().with(TreePrinter::to_output(stdout.clone()).with_filter(filter.clone()));
    let mut outputs = Outputs {
        stdout,
        files: Vec::new(),
        chrome: None,
        flame: None,
    };
    let mut args = std::env::args().skip(1);
    while let Some(flag) = args.next() {
        let path = args
            .next()
            .unwrap_or_else(|| fail(&format!("{} needs a file", flag)));
        let out = Output::create(&path)
            .unwrap_or_else(|error| fail(&format!("cannot create {}: {}", path, error)));
        outputs.files.push((path, out.clone()));
        fanout = match flag.as_str() {
            "--chrome" => {
                let trace = ChromeTrace::to_output(out);
                outputs.chrome = Some(trace.clone());
                fanout.with(trace.with_filter(filter.clone()))
            }
            "--flame" => {
                let flame = FlameGraph::to_output(out);
                outputs.flame = Some(flame.clone());
                fanout.with(flame.with_filter(filter.clone()))
            }
            _ => fail(&format!("unknown argument {:?}", flag)),
        };
    }
    (fanout, outputs)
}

impl Outputs {
    /// Finishes the files and says what could not be written: a reader of
    /// standard output that went away ends the program quietly, as it does
    /// a command-line tool; a file that cannot be written is an error.
    fn finish(self) {
        if let Some(trace) = &self.chrome {
            trace.finish();
        }
        if let Some(flame) = &self.flame {
            flame.finish();
        }
        let mut failed = false;
        for (path, out) in &self.files {
            if let Some(error) = out.error() {
                eprintln!("demo: cannot write {}: {}", path, error);
                failed = true;
            }
        }
        if failed {
            std::process::exit(1);
        }
    }
}

fn main() {
    let (fanout, outputs) = subscriber_from_args(log_filter());
    let guard = subscriber::set_default(fanout);
    let catalog = Catalog {
        prices: HashMap::from([("lamp", 40), ("desk", 250), ("chair", 90)]),
    };
    let stock = Stock {
        levels: Mutex::new(HashMap::from([
            ("lamp".to_string(), 12),
            ("desk".to_string(), 2),
            ("chair".to_string(), 4),
        ])),
    };
    let lines = [
        "1 ann lamp 10",
        "2 bob desk 1",
        "three carol chair 1",
        "4 dan chair 2",
        "5 eve desk 2",
    ];
    let booked = block_on(run_desk(&catalog, &stock, &lines));
    drop(guard);
    // Through the same output as the tree, so that a closed pipe is seen once.
    outputs
        .stdout
        .write_str(&format!("\nbooked {} in total\n", booked));
    outputs.finish();
}
