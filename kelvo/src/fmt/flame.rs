//! A flame graph of where the time went, as a standalone SVG.
//!
//! Time is busy time: a span counts while it is entered on a thread, under
//! the stack of spans entered on that thread below it. A frame is a span
//! name on top of such a stack, as wide as the time spent in it; its
//! children stand on it. Each frame has a `<title>` with the whole stack,
//! its time and share, which a browser shows on hover. The file needs no
//! script and no font from elsewhere.
//!
//! The graph is drawn once: on [`finish`](FlameGraph::finish), when the
//! last handle of the writer is dropped, or when the process exits (so also
//! for the global default). [`svg`](FlameGraph::svg) draws it without
//! writing. Memory grows with the number of distinct stacks, not with how
//! deep they are or how often they are entered.
//!
//! ```
//! use kelvo::fmt::FlameGraph;
//!
//! let path = std::env::temp_dir().join("kelvo-flame-doc.svg");
//! let flame = FlameGraph::create(&path).unwrap();
//! kelvo::subscriber::with_default(flame.clone(), || {
//!     kelvo::info_span!("outer").in_scope(|| kelvo::info_span!("inner").in_scope(|| {}));
//! });
//! flame.finish();
//! let svg = std::fs::read_to_string(&path).unwrap();
//! assert!(svg.starts_with("<svg") && svg.contains("<title>outer;inner "));
//! ```

use std::collections::HashMap;
use std::fmt::Write as _;
use std::io;
use std::path::Path;
use std::sync::{Arc, Mutex};
use std::time::Duration;

use super::text::duration;
use crate::clock::Time;
use crate::exit::{self, Finish};
use crate::field::Field;
use crate::interned::Text;
use crate::level::Level;
use crate::metadata::{Event, Id, NewSpan};
use crate::registry::{Registry, Threads};
use crate::subscriber::Subscriber;
use crate::sync::lock;
use crate::writer::Output;

/// Draws a flame graph; see the [module](self). Clones share the graph.
#[derive(Clone)]
pub struct FlameGraph {
    shared: Arc<Shared>,
    min_level: Level,
}

struct Shared {
    spans: Registry,
    // Per thread, each entered span with when it was entered and its frame.
    threads: Threads<(Time, usize)>,
    graph: Mutex<Graph>,
    // Taken when the graph is written. It is held while the graph is drawn
    // and written, from a copy of the frames: records wait for neither.
    out: Mutex<Option<Output>>,
}

/// The frames: a tree of stacks of span names, the root at index 0. A
/// frame comes after its parent.
struct Graph {
    frames: Vec<Frame>,
    // A frame by its parent and name.
    index: HashMap<(usize, Text), usize>,
}

#[derive(Clone)]
struct Frame {
    name: Text,
    parent: usize,
    // Busy time of exactly this stack, its children's included.
    time: Duration,
}

impl Graph {
    fn new() -> Graph {
        Graph {
            frames: vec![Frame {
                name: Text::Kept(""),
                parent: 0,
                time: Duration::ZERO,
            }],
            index: HashMap::new(),
        }
    }

    /// The frame `name` on top of `parent`, made when new.
    fn child(&mut self, parent: usize, name: &Text) -> usize {
        let frames = &mut self.frames;
        *self.index.entry((parent, name.clone())).or_insert_with(|| {
            frames.push(Frame {
                name: name.clone(),
                parent,
                time: Duration::ZERO,
            });
            frames.len() - 1
        })
    }
}

impl FlameGraph {
    /// Writes the graph to a new file at `path`.
    ///
    /// ```
    /// let flame = kelvo::fmt::FlameGraph::create(std::env::temp_dir().join("kelvo-flame-create.svg"));
    /// assert!(flame.is_ok());
    /// ```
    pub fn create(path: impl AsRef<Path>) -> io::Result<FlameGraph> {
        Ok(FlameGraph::to_output(Output::create(path)?))
    }

    /// Writes the graph to `out`.
    ///
    /// ```
    /// let flame = kelvo::fmt::FlameGraph::to_output(kelvo::writer::Output::new(Vec::new()));
    /// ```
    pub fn to_output(out: Output) -> FlameGraph {
        let shared = Arc::new(Shared {
            spans: Registry::default(),
            threads: Threads::default(),
            graph: Mutex::new(Graph::new()),
            out: Mutex::new(Some(out)),
        });
        exit::finish_at_exit(&shared);
        FlameGraph {
            shared,
            min_level: Level::TRACE,
        }
    }

    /// Draws `min_level` and the levels above it only.
    ///
    /// ```
    /// use kelvo::{fmt::FlameGraph, writer::Output, Level};
    /// let flame = FlameGraph::to_output(Output::new(Vec::new())).with_min_level(Level::INFO);
    /// ```
    pub fn with_min_level(mut self, min_level: Level) -> Self {
        self.min_level = min_level;
        self
    }

    /// The graph of what was recorded so far.
    ///
    /// ```
    /// let flame = kelvo::fmt::FlameGraph::to_output(kelvo::writer::Output::new(Vec::new()));
    /// assert!(flame.svg().contains("no span was entered"));
    /// ```
    pub fn svg(&self) -> String {
        draw(&self.shared.frames())
    }

    /// Writes the graph now and flushes it; what comes later is not drawn.
    ///
    /// ```
    /// kelvo::fmt::FlameGraph::to_output(kelvo::writer::Output::new(Vec::new())).finish();
    /// ```
    pub fn finish(&self) {
        self.shared.finish();
    }
}

impl Shared {
    /// The frames so far, copied: the graph is drawn with no lock held
    /// that entering and leaving spans take.
    fn frames(&self) -> Vec<Frame> {
        lock(&self.graph).frames.clone()
    }
}

impl Finish for Shared {
    fn finish(&self) {
        let mut pending = lock(&self.out);
        if let Some(out) = pending.take() {
            out.write_str(&draw(&self.frames()));
            out.flush();
        }
    }
}

impl Drop for Shared {
    fn drop(&mut self) {
        Finish::finish(self);
    }
}

impl Subscriber for FlameGraph {
    fn level_enabled(&self, level: Level) -> bool {
        level >= self.min_level
    }

    fn new_span(&self, span: &NewSpan<'_>) -> Id {
        // Only names and times are drawn: the fields are not kept.
        let bare = NewSpan { fields: &[], ..*span };
        self.shared.spans.open(&bare, None, ())
    }

    fn event(&self, _event: &Event<'_>) {}

    fn record(&self, _span: Id, _fields: &[Field<'_>]) {}

    fn enter(&self, span: Id) {
        let now = Time::now();
        let shared = &*self.shared;
        let name = match shared.spans.get(Some(span)) {
            Some(data) => data.name.clone(),
            None => return,
        };
        shared.threads.with_current(|stack, _| {
            let below = stack.entered.last().map_or(0, |(_, (_, frame))| *frame);
            let frame = lock(&shared.graph).child(below, &name);
            stack.entered.push((span, (now, frame)));
        });
    }

    fn exit(&self, span: Id) {
        let now = Time::now();
        let shared = &*self.shared;
        if let Some((since, frame)) = shared.threads.with_current(|stack, _| stack.exit(span)) {
            lock(&shared.graph).frames[frame].time += now.saturating_duration_since(since);
        }
    }

    fn close(&self, span: Id) {
        self.shared.spans.close(span);
    }
}

const WIDTH: f64 = 1200.0;
const MARGIN: f64 = 10.0;
const ROW: f64 = 22.0;
const TOP: f64 = 56.0;
// The advance of a character of the 12px monospace font, near enough for all of them.
const CHAR: f64 = 7.3;

// Titles name the whole stack up to this depth, then its innermost frames only.
const TITLED: usize = 32;

fn draw(frames: &[Frame]) -> String {
    // Frames come after their parents: widths from the last frame back,
    // depths from the first on.
    let mut children: Vec<Vec<usize>> = vec![Vec::new(); frames.len()];
    for (at, frame) in frames.iter().enumerate().skip(1) {
        children[frame.parent].push(at);
    }
    for list in &mut children {
        list.sort_by(|a, b| frames[*a].name.cmp(&frames[*b].name));
    }
    let mut widths: Vec<Duration> = frames.iter().map(|f| f.time).collect();
    for at in (1..frames.len()).rev() {
        let sum: Duration = children[at].iter().map(|c| widths[*c]).sum();
        widths[at] = widths[at].max(sum);
    }
    widths[0] = children[0].iter().map(|c| widths[*c]).sum();
    let mut depths = vec![0usize; frames.len()];
    for at in 1..frames.len() {
        depths[at] = depths[frames[at].parent] + 1;
    }
    let total = widths[0];
    let depth = depths.iter().copied().max().unwrap_or(0);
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
        t = duration(total),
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
    // Depth first, children in name order, each frame with its left edge.
    let mut todo: Vec<(usize, f64)> = Vec::new();
    let push_children = |todo: &mut Vec<(usize, f64)>, of: usize, mut x: f64| {
        let start = todo.len();
        for child in &children[of] {
            todo.push((*child, x));
            x += widths[*child].as_secs_f64() * scale;
        }
        todo[start..].reverse();
    };
    push_children(&mut todo, 0, MARGIN);
    while let Some((at, x)) = todo.pop() {
        let width = widths[at];
        let w = width.as_secs_f64() * scale;
        if w < 0.5 {
            continue;
        }
        let name = &frames[at].name;
        let y = TOP + ROW * (depth - depths[at]) as f64;
        let share = 100.0 * width.as_secs_f64() / total.as_secs_f64();
        svg.push_str("<g><title>");
        title(&mut svg, frames, at, depths[at]);
        let _ = write!(
            svg,
            " ({}, {:.1}%)</title><rect x=\"{:.2}\" y=\"{:.2}\" width=\"{:.2}\" height=\"{}\" rx=\"2\" fill=\"{}\"/>",
            duration(width),
            share,
            x,
            y,
            (w - 1.0).max(0.5),
            ROW - 2.0,
            colour(name)
        );
        let fits = ((w - 8.0) / CHAR).floor().max(0.0) as usize;
        let timed = format!("{} {}", name, duration(width));
        let label = if timed.chars().count() <= fits {
            timed
        } else {
            fit(name, fits)
        };
        if !label.is_empty() {
            let _ = write!(
                svg,
                "<text x=\"{:.2}\" y=\"{:.2}\" fill=\"#1a1a1a\">",
                x + 4.0,
                y + ROW / 2.0 + 4.0,
            );
            escape(&mut svg, &label);
            svg.push_str("</text>");
        }
        svg.push_str("</g>\n");
        push_children(&mut todo, at, x);
    }
    svg.push_str("</svg>\n");
    svg
}

/// The names of the stack of frame `at`, the root first, joined by `;`;
/// only the innermost of a deep stack, after how many were left out.
fn title(svg: &mut String, frames: &[Frame], at: usize, depth: usize) {
    let shown = depth.min(TITLED);
    let mut names = Vec::with_capacity(shown);
    let mut frame = at;
    for _ in 0..shown {
        names.push(&*frames[frame].name);
        frame = frames[frame].parent;
    }
    if shown < depth {
        let _ = write!(svg, "({} more);", depth - shown);
    }
    for (i, name) in names.iter().rev().enumerate() {
        if i > 0 {
            svg.push(';');
        }
        escape(svg, name);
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
    let hash = name.bytes().fold(0x811c_9dc5u32, |h, b| {
        (h ^ u32::from(b)).wrapping_mul(0x0100_0193)
    });
    let red = 215 + (hash % 40);
    let green = 90 + ((hash >> 8) % 130);
    let blue = 40 + ((hash >> 16) % 50);
    format!("rgb({},{},{})", red, green, blue)
}

/// Appends `text` as XML character data, valid for any string: markup
/// characters as entities, and what XML cannot hold (control characters,
/// U+FFFE, U+FFFF) as visible escapes.
fn escape(svg: &mut String, text: &str) {
    for c in text.chars() {
        match c {
            '&' => svg.push_str("&amp;"),
            '<' => svg.push_str("&lt;"),
            '>' => svg.push_str("&gt;"),
            '"' => svg.push_str("&quot;"),
            '\u{fffe}' | '\u{ffff}' => {
                let _ = write!(svg, "\\u{{{:x}}}", c as u32);
            }
            c if c.is_control() => svg.extend(c.escape_debug()),
            c => svg.push(c),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    /// A graph of the stacks given as `a;b;c` with their own time in µs.
    fn frames(cases: &[(&str, u64)]) -> Vec<Frame> {
        let mut graph = Graph::new();
        for (stack, micros) in cases {
            let mut at = 0;
            for name in stack.split(';') {
                at = graph.child(at, &Text::from(name));
            }
            graph.frames[at].time += Duration::from_micros(*micros);
        }
        graph.frames
    }

    #[test]
    fn frames_are_as_wide_as_their_time_and_stand_on_their_parents() {
        let svg = draw(&frames(&[
            ("main", 1000),
            ("main;load", 500),
            ("main;load;parse<T>", 250),
        ]));
        let frame = |title: &str| -> (f64, f64, f64) {
            let at = svg.find(&format!("<title>{} (", title)).expect(title);
            let rect = &svg[at..];
            let number = |attr: &str| -> f64 {
                let from = rect.find(&format!("{}=\"", attr)).unwrap() + attr.len() + 2;
                rect[from..].split('"').next().unwrap().parse().unwrap()
            };
            (number("x"), number("y"), number("width"))
        };
        let (main, load, parse) = (
            frame("main"),
            frame("main;load"),
            frame("main;load;parse&lt;T&gt;"),
        );
        assert_eq!(main.0, load.0);
        assert!(
            ((load.2 + 1.0) * 2.0 - (main.2 + 1.0)).abs() < 0.1,
            "{:?} {:?}",
            main,
            load
        );
        assert!(
            parse.1 < load.1 && load.1 < main.1,
            "children above parents"
        );
        assert!(
            svg.contains(">parse&lt;T&gt; 250µs</text>"),
            "names are escaped"
        );
        assert!(svg.contains("(500µs, 50.0%)"));
    }

    #[test]
    fn children_on_other_threads_widen_their_parent() {
        let svg = draw(&frames(&[
            ("pool", 10),
            ("pool;job", 30),
            ("pool;task", 30),
        ]));
        assert!(svg.contains("<title>pool (60µs, 100.0%)"), "{}", svg);
    }

    #[test]
    fn deep_stacks_are_titled_by_their_innermost_frames() {
        let deep = vec!["f"; TITLED + 8].join(";");
        let svg = draw(&frames(&[(&deep, 5)]));
        let want = format!("<title>(8 more);{} (5µs", vec!["f"; TITLED].join(";"));
        assert!(svg.contains(&want));
    }

    #[test]
    fn labels_shorten_to_fit() {
        let cases = [
            ("handle_order", 20, "handle_order"),
            ("handle_order", 6, "hand.."),
            ("handle_order", 2, ""),
        ];
        for (name, fits, want) in cases {
            assert_eq!(fit(name, fits), want);
        }
    }
}
