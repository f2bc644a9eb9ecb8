//! Everything a run records, as text, to compare two versions of the same
//! functions: made by the macro and written out, or made through `macro_rules`.

use kelvo::collect::Collector;

// The steps in order, then each span and event with its level, target, fields,
// parent and causes. The modules that tell the two versions apart are cut from
// the targets.
pub fn record(run: impl FnOnce(), modules: &[&str]) -> Vec<String> {
    let (c, _guard) = Collector::scoped();
    run();
    let tail = |t: &str| {
        modules
            .iter()
            .fold(t.to_string(), |t, m| t.replace(&format!("::{}", m), ""))
    };
    let mut out = c.timeline();
    for s in c.spans() {
        let fields: Vec<_> = s.fields.iter().collect();
        let causes: Vec<_> = s.follows_from.iter().map(|id| c.name_of(Some(*id))).collect();
        out.push(format!(
            "span {} {:?} {} {:?} parent={:?} follows_from={:?}",
            s.name,
            s.level,
            tail(&s.target),
            fields,
            c.name_of(s.parent),
            causes
        ));
    }
    for e in c.events() {
        let fields: Vec<_> = e.fields.iter().collect();
        out.push(format!(
            "event {:?} {} {:?} parent={:?}",
            e.level,
            tail(&e.target),
            fields,
            c.name_of(e.parent)
        ));
    }
    out
}
