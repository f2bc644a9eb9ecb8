//! A flame graph of where the time went, as a standalone SVG.
//!
//! Time is busy time: a span counts while it is entered on a thread, under
//! the stack of spans entered on that thread below it. A frame is a span
//! name on top of such a stack, as wide as the time spent in it; its
//! children stand on it. Each frame has a `<title>` with the whole stack,
//! its time and share, which a browser shows on hover. The file needs no
//! script and no font from elsewhere.
//!
//! The graph is drawn once, when the last handle of the writer is dropped
//! or on [`finish`](FlameGraph::finish); [`svg`](FlameGraph::svg) draws it
//! without writing.
//!
//! ```
//! use kelvo::flame::FlameGraph;
//!
//! let path = std::env::temp_dir().join("kelvo-flame-doc.svg");
//! let flame = FlameGraph::create(&path).unwrap();
//! kelvo::subscriber::with_default(flame, || {
//!     kelvo::info_span!("outer").in_scope(|| kelvo::info_span!("inner").in_scope(|| {}));
//! });
//! let svg = std::fs::read_to_string(&path).unwrap();
//! assert!(svg.starts_with("<svg") && svg.contains("<title>outer;inner "));
//! ```

use std::collections::BTreeMap;
use std::fmt::Write as _;
use std::io;
use std::path::Path;
use std::sync::{Arc, MutexGuard};
use std::time::{Duration, Instant};

use crate::event::Event;
use crate::field::Field;
use crate::level::Level;
use crate::registry::{Registry, Shared, Threads};
use crate::span::{Id, NewSpan};
use crate::subscriber::Subscriber;
use crate::tree::render_duration;
use crate::writer::Output;

/// Draws a flame graph; see the [module](self). Clones share the graph.
#[derive(Clone)]
pub struct FlameGraph {
    shared: Arc<Shared<State>>,
}

struct State {
    spans: Registry,
    threads: Threads,
    // Time by stack of span names, the root first; a stack's time includes its children's.
    stacks: BTreeMap<Vec<String>, Duration>,
    // Taken when the graph is written.
    out: Option<Output>,
}

impl FlameGraph {
    /// Writes the graph to a new file at `path`.
    ///
    /// ```
    /// let flame = kelvo::flame::FlameGraph::create(std::env::temp_dir().join("kelvo-flame-create.svg"));
    /// assert!(flame.is_ok());
    /// ```
    pub fn create(path: impl AsRef<Path>) -> io::Result<FlameGraph> {
        Ok(FlameGraph::to_output(Output::create(path)?))
    }

    /// Writes the graph to `out`.
    ///
    /// ```
    /// let flame = kelvo::flame::FlameGraph::to_output(kelvo::writer::Output::new(Vec::new()));
    /// ```
    pub fn to_output(out: Output) -> FlameGraph {
        FlameGraph {
            shared: Shared::new(State {
                spans: Registry::default(),
                threads: Threads::default(),
                stacks: BTreeMap::new(),
                out: Some(out),
            }),
        }
    }

    /// Draws `min_level` and the levels above it only. Call it before cloning.
    ///
    /// ```
    /// use kelvo::{flame::FlameGraph, writer::Output, Level};
    /// let flame = FlameGraph::to_output(Output::new(Vec::new())).with_min_level(Level::INFO);
    /// ```
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        Shared::set_min_level(&mut self.shared, min_level);
        self
    }

    /// The graph of what was recorded so far.
    ///
    /// ```
    /// let flame = kelvo::flame::FlameGraph::to_output(kelvo::writer::Output::new(Vec::new()));
    /// assert!(flame.svg().contains("no span was entered"));
    /// ```
    pub fn svg(&self) -> String {
        draw(&self.state().stacks)
    }

    /// Writes the graph now and flushes it; what comes later is not drawn.
    ///
    /// ```
    /// kelvo::flame::FlameGraph::to_output(kelvo::writer::Output::new(Vec::new())).finish();
    /// ```
    pub fn finish(&self) {
        self.state().finish();
    }

    fn state(&self) -> MutexGuard<'_, State> {
        self.shared.lock()
    }
}

impl State {
    fn finish(&mut self) {
        if let Some(mut out) = self.out.take() {
            out.write_str(&draw(&self.stacks));
        }
    }
}

impl Drop for State {
    fn drop(&mut self) {
        self.finish();
    }
}

impl Subscriber for FlameGraph {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.shared.min_level
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        self.state().spans.open(span)
    }

    fn event(&self, _event: &Event<'_>) {}

    fn record(&self, _span: Id, _fields: &[Field<'_>]) {}

    fn enter(&self, span: Id) {
        let now = Instant::now();
        self.state().threads.current().0.entered.push((span, now));
    }

    fn exit(&self, span: Id) {
        let now = Instant::now();
        let mut guard = self.state();
        let state = &mut *guard;
        if let Some((since, below)) = state.threads.current().0.exit(span) {
            let name = |id: Id| state.spans.get(id).map_or("?", |data| data.name.as_str());
            let mut stack: Vec<String> = below.into_iter().map(|id| name(id).to_string()).collect();
            stack.push(name(span).to_string());
            *state.stacks.entry(stack).or_default() += now - since;
        }
    }

    fn close(&self, span: Id) {
        self.state().spans.close(span);
    }
}

/// One frame: a name on a stack, and the frames standing on it.
#[derive(Default)]
struct Frame {
    time: Duration,
    children: BTreeMap<String, Frame>,
}

impl Frame {
    fn insert(&mut self, stack: &[String], time: Duration) {
        match stack.split_first() {
            None => self.time += time,
            Some((name, rest)) => self.children.entry(name.clone()).or_default().insert(rest, time),
        }
    }

    /// Its own time, or its children's when they add up to more (they ran on other threads).
    fn width(&self) -> Duration {
        self.time.max(self.children.values().map(Frame::width).sum())
    }

    fn depth(&self) -> usize {
        self.children.values().map(|c| c.depth() + 1).max().unwrap_or(0)
    }
}

const WIDTH: f64 = 1200.0;
const MARGIN: f64 = 10.0;
const ROW: f64 = 22.0;
const TOP: f64 = 56.0;
// The advance of a character of the 12px monospace font, near enough for all of them.
const CHAR: f64 = 7.3;

fn draw(stacks: &BTreeMap<Vec<String>, Duration>) -> String {
    let mut root = Frame::default();
    for (stack, time) in stacks {
        root.insert(stack, *time);
    }
    let total = root.width();
    let depth = root.depth();
    let height = TOP + ROW * depth.max(1) as f64 + MARGIN;
    let mut svg = String::new();
    let _ = write!(
        svg,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{w}\" height=\"{h}\" viewBox=\"0 0 {w} {h}\" \
         font-family=\"monospace\" font-size=\"12\">\n\
         <rect width=\"100%\" height=\"100%\" fill=\"#fdfcf8\"/>\n\
         <text x=\"{m}\" y=\"24\" font-size=\"17\" font-weight=\"bold\" fill=\"#222\">Flame graph</text>\n\
         <text x=\"{m}\" y=\"42\" fill=\"#555\">busy time by stack of spans, {t} in all; hover a frame for its time</text>\n",
        w = WIDTH,
        h = height,
        m = MARGIN,
        t = render_duration(total),
    );
    if total.is_zero() {
        let _ = writeln!(
            svg,
            "<text x=\"{}\" y=\"{}\" fill=\"#555\">no span was entered</text>",
            MARGIN,
            TOP + 15.0
        );
    }
    let scale = (WIDTH - 2.0 * MARGIN) / total.as_secs_f64().max(f64::MIN_POSITIVE);
    let mut path = Vec::new();
    draw_children(&mut svg, &root, &mut path, MARGIN, depth, scale, total);
    svg.push_str("</svg>\n");
    svg
}

/// Draws the children of `frame`, side by side from `x`, one row above it (roots at the bottom).
fn draw_children(
    svg: &mut String,
    frame: &Frame,
    path: &mut Vec<String>,
    mut x: f64,
    depth: usize,
    scale: f64,
    total: Duration,
) {
    let y = TOP + ROW * depth.saturating_sub(path.len() + 1) as f64;
    for (name, child) in &frame.children {
        let width = child.width();
        let w = width.as_secs_f64() * scale;
        path.push(name.clone());
        if w >= 0.5 {
            let share = 100.0 * width.as_secs_f64() / total.as_secs_f64();
            let _ = write!(
                svg,
                "<g><title>{} ({}, {:.1}%)</title><rect x=\"{:.2}\" y=\"{:.2}\" width=\"{:.2}\" height=\"{}\" rx=\"2\" fill=\"{}\"/>",
                escape(&path.join(";")),
                render_duration(width),
                share,
                x,
                y,
                (w - 1.0).max(0.5),
                ROW - 2.0,
                colour(name)
            );
            let fits = ((w - 8.0) / CHAR).floor().max(0.0) as usize;
            let timed = format!("{} {}", name, render_duration(width));
            let label = if timed.chars().count() <= fits { timed } else { fit(name, fits) };
            if !label.is_empty() {
                let _ = write!(
                    svg,
                    "<text x=\"{:.2}\" y=\"{:.2}\" fill=\"#1a1a1a\">{}</text>",
                    x + 4.0,
                    y + ROW / 2.0 + 4.0,
                    escape(&label)
                );
            }
            svg.push_str("</g>\n");
            draw_children(svg, child, path, x, depth, scale, total);
        }
        path.pop();
        x += w;
    }
}

/// `name` in at most `fits` characters, shortened with `..`; nothing when not even 3 fit.
fn fit(name: &str, fits: usize) -> String {
    let count = name.chars().count();
    if count <= fits {
        name.to_string()
    } else if fits >= 3 {
        let kept: String = name.chars().take(fits - 2).collect();
        kept + ".."
    } else {
        String::new()
    }
}

/// A warm colour that stays the same for a name from one graph to the next.
fn colour(name: &str) -> String {
    // FNV-1a: small and stable.
    let hash = name
        .bytes()
        .fold(0x811c_9dc5u32, |h, b| (h ^ u32::from(b)).wrapping_mul(0x0100_0193));
    let red = 215 + (hash % 40);
    let green = 90 + ((hash >> 8) % 130);
    let blue = 40 + ((hash >> 16) % 50);
    format!("rgb({},{},{})", red, green, blue)
}

fn escape(text: &str) -> String {
    let mut out = String::with_capacity(text.len());
    for c in text.chars() {
        match c {
            '&' => out.push_str("&amp;"),
            '<' => out.push_str("&lt;"),
            '>' => out.push_str("&gt;"),
            '"' => out.push_str("&quot;"),
            c => out.push(c),
        }
    }
    out
}

#[cfg(test)]
mod tests {
    use super::*;

    fn stacks(cases: &[(&str, u64)]) -> BTreeMap<Vec<String>, Duration> {
        cases
            .iter()
            .map(|(stack, micros)| {
                let stack = stack.split(';').map(str::to_string).collect();
                (stack, Duration::from_micros(*micros))
            })
            .collect()
    }

    #[test]
    fn frames_are_as_wide_as_their_time_and_stand_on_their_parents() {
        let svg = draw(&stacks(&[("main", 1000), ("main;load", 500), ("main;load;parse<T>", 250)]));
        let frame = |title: &str| -> (f64, f64, f64) {
            let at = svg.find(&format!("<title>{} (", title)).expect(title);
            let rect = &svg[at..];
            let number = |attr: &str| -> f64 {
                let from = rect.find(&format!("{}=\"", attr)).unwrap() + attr.len() + 2;
                rect[from..].split('"').next().unwrap().parse().unwrap()
            };
            (number("x"), number("y"), number("width"))
        };
        let (main, load, parse) = (frame("main"), frame("main;load"), frame("main;load;parse&lt;T&gt;"));
        assert_eq!(main.0, load.0);
        assert!(((load.2 + 1.0) * 2.0 - (main.2 + 1.0)).abs() < 0.1, "{:?} {:?}", main, load);
        assert!(parse.1 < load.1 && load.1 < main.1, "children above parents");
        assert!(svg.contains(">parse&lt;T&gt; 250µs</text>"), "names are escaped");
        assert!(svg.contains("(500µs, 50.0%)"));
    }

    #[test]
    fn children_on_other_threads_widen_their_parent() {
        let root = {
            let mut root = Frame::default();
            for (stack, time) in &stacks(&[("pool", 10), ("pool;job", 30), ("pool;task", 30)]) {
                root.insert(stack, *time);
            }
            root
        };
        assert_eq!(root.children["pool"].width(), Duration::from_micros(60));
    }

    #[test]
    fn labels_shorten_to_fit() {
        let cases = [("handle_order", 20, "handle_order"), ("handle_order", 6, "hand.."), ("handle_order", 2, "")];
        for (name, fits, want) in cases {
            assert_eq!(fit(name, fits), want);
        }
    }
}
