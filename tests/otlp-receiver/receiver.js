#!/usr/bin/env node
// A stand-in OTLP/HTTP collector for the tests: it decodes every request
// with the protobuf code the OpenTelemetry project generates from its own
// .proto files (shipped in @opentelemetry/otlp-transformer 0.52), never with
// ours, and prints one JSON line per request on standard output.
//
// usage: node receiver.js [--port N] [--answers CODE,CODE,...]
//   --port N      listen on 127.0.0.1:N (default: any free port)
//   --answers     the status of the 1st, 2nd, ... request, the last one
//                 repeating (default 200); "hang" never answers, and
//                 CODE:SECONDS answers CODE with a Retry-After of SECONDS
// The first line printed is {"listening":PORT}; each request then gives
// {"request":N,"method":...,"path":...,"contentType":...,"answer":...,
//  "error":...,"resourceSpans":[...]} with ids in lowercase hex, 64-bit
// numbers as decimal strings and every attribute value as {"type","value"}.
'use strict';

const http = require('http');

let root;
try {
  root = require('@opentelemetry/otlp-transformer/build/src/generated/root.js');
} catch (error) {
  console.error(
    'receiver.js: @opentelemetry/otlp-transformer is not installed: run `npm ci` in tests/otlp-receiver (' +
      error.message + ')');
  process.exit(2);
}
const Request = root.opentelemetry.proto.collector.trace.v1.ExportTraceServiceRequest;
const Response = root.opentelemetry.proto.collector.trace.v1.ExportTraceServiceResponse;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const port = Number(option('--port', '0'));
const answers = option('--answers', '200').split(',');

const hex = (base64) => Buffer.from(base64 || '', 'base64').toString('hex');

function value(any) {
  // `oneofs: true` names the member that is set, whatever its value.
  const type = any.value;
  let v = any[type];
  if (type === 'arrayValue') v = (v.values || []).map(value);
  return { type, value: v };
}

function attributes(list) {
  const out = {};
  for (const kv of list || []) out[kv.key] = value(kv.value || {});
  return out;
}

function span(s) {
  return {
    traceId: hex(s.traceId),
    spanId: hex(s.spanId),
    parentSpanId: hex(s.parentSpanId),
    traceState: s.traceState || '',
    name: s.name,
    kind: s.kind,
    start: s.startTimeUnixNano,
    end: s.endTimeUnixNano,
    attributes: attributes(s.attributes),
    events: (s.events || []).map((e) => ({ time: e.timeUnixNano, name: e.name, attributes: attributes(e.attributes) })),
    links: (s.links || []).map((l) => ({ traceId: hex(l.traceId), spanId: hex(l.spanId) })),
    dropped: {
      attributes: s.droppedAttributesCount || 0,
      events: s.droppedEventsCount || 0,
      links: s.droppedLinksCount || 0,
    },
    status: s.status ? { code: s.status.code || 'STATUS_CODE_UNSET', message: s.status.message || '' } : null,
  };
}

function describe(message) {
  const object = Request.toObject(message, { longs: String, enums: String, bytes: String, oneofs: true });
  return (object.resourceSpans || []).map((rs) => ({
    resource: attributes((rs.resource || {}).attributes),
    scopeSpans: (rs.scopeSpans || []).map((ss) => ({
      scope: { name: (ss.scope || {}).name || '', version: (ss.scope || {}).version || '' },
      spans: (ss.spans || []).map(span),
    })),
  }));
}

let count = 0;
const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (chunk) => chunks.push(chunk));
  req.on('end', () => {
    const answer = answers[Math.min(count, answers.length - 1)];
    count += 1;
    const line = {
      request: count,
      method: req.method,
      path: req.url,
      contentType: req.headers['content-type'] || '',
      userAgent: req.headers['user-agent'] || '',
      answer,
      error: null,
      resourceSpans: [],
    };
    try {
      line.resourceSpans = describe(Request.decode(Buffer.concat(chunks)));
    } catch (error) {
      line.error = String(error && error.message);
    }
    process.stdout.write(JSON.stringify(line) + '\n');
    if (answer === 'hang') return;
    const [code, retryAfter] = answer.split(':');
    const status = line.error ? 400 : Number(code);
    const body = Buffer.from(Response.encode(Response.create({})).finish());
    const headers = { 'Content-Type': 'application/x-protobuf', 'Content-Length': body.length };
    if (retryAfter !== undefined) headers['Retry-After'] = retryAfter;
    res.writeHead(status, headers);
    res.end(body);
  });
});

server.listen(port, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ listening: server.address().port }) + '\n');
});
server.on('error', (error) => {
  console.error('receiver.js: ' + error.message);
  process.exit(1);
});
// The test that started it closes standard input to stop it.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
