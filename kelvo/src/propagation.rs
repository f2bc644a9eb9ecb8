//! Spans that continue a trace begun in another process, and the context a
//! span hands on to the next one.

use crate::span::Span;
use crate::subscriber::exclusive;
use crate::trace_context::TraceContext;

impl Span {
    /// Makes this span the child of a span in another process, whose
    /// context came in with a request. Call it right after making the span,
    /// before anything is made inside it: what is made later joins the same
    /// trace. Answers whether the subscriber keeps trace contexts; a
    /// disabled span, or a subscriber that keeps none, ignores it.
    ///
    /// ```
    /// use kelvo::trace_context::TraceContext;
    ///
    /// let headers = [("traceparent", "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01")];
    /// let remote = TraceContext::extract(|name| {
    ///     headers.iter().find(|(n, _)| *n == name).map(|(_, v)| v.to_string())
    /// });
    /// let span = kelvo::info_span!("handle");
    /// if let Some(remote) = &remote {
    ///     span.set_remote_parent(remote);
    /// }
    /// ```
    pub fn set_remote_parent(&self, parent: &TraceContext) -> bool {
        self.context(Some(parent)).is_some()
    }

    /// This span's trace context, to inject into a request it makes to
    /// another process; `None` when it is disabled or its subscriber keeps
    /// no trace contexts.
    ///
    /// ```
    /// let mut headers = Vec::new();
    /// if let Some(context) = kelvo::Span::current().trace_context() {
    ///     context.inject(|name, value| headers.push((name.to_string(), value.to_string())));
    /// }
    /// ```
    pub fn trace_context(&self) -> Option<TraceContext> {
        self.context(None)
    }

    // Asked from inside a subscriber (its writer, say), it answers `None`,
    // as what a subscriber causes itself is dropped: the subscriber may
    // hold the very lock the answer needs.
    fn context(&self, remote_parent: Option<&TraceContext>) -> Option<TraceContext> {
        let (id, dispatch) = self.live()?;
        exclusive(|| dispatch.subscriber().trace_context(id, remote_parent)).flatten()
    }
}
