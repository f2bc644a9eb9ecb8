#!/usr/bin/env node
// Runs the two-process demo against the test receiver and checks that its
// spans, decoded by the OpenTelemetry project's generated code, form one
// trace across both processes; prints that trace as a tree.
//
// usage: node demo.js PATH_TO_DISTRIBUTED_BINARY
'use strict';

const { spawn } = require('child_process');
const path = require('path');
const readline = require('readline');

const binary = process.argv[2];
if (!binary) {
  console.error('usage: node demo.js PATH_TO_DISTRIBUTED_BINARY');
  process.exit(2);
}

const receiver = spawn(process.execPath, [path.join(__dirname, 'receiver.js')], { stdio: ['pipe', 'pipe', 'inherit'] });
const requests = [];
let port = null;
let onLine = () => {};
readline.createInterface({ input: receiver.stdout }).on('line', (line) => {
  const value = JSON.parse(line);
  if (value.listening !== undefined) port = value.listening;
  else requests.push(value);
  onLine();
});

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

function finish() {
  receiver.stdin.end();
  receiver.kill();
  if (failures.length) {
    for (const failure of failures) console.log('demo check failed: ' + failure);
    console.log('test result: FAILED. 0 passed; 1 failed; the two-process demo');
    process.exit(1);
  }
  console.log('test result: ok. 1 passed; 0 failed; the two-process demo');
}

function until(condition, ms) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(condition()), ms);
    onLine = () => {
      if (condition()) {
        clearTimeout(timer);
        resolve(true);
      }
    };
    if (condition()) {
      clearTimeout(timer);
      resolve(true);
    }
  });
}

function spansOf() {
  const out = [];
  for (const request of requests) {
    check(request.error === null, 'request ' + request.request + ' decodes: ' + request.error);
    for (const rs of request.resourceSpans) {
      const service = (rs.resource['service.name'] || {}).value;
      for (const ss of rs.scopeSpans) for (const span of ss.spans) out.push(Object.assign({ service }, span));
    }
  }
  return out;
}

function shown(attributes) {
  return Object.entries(attributes)
    .map(([key, v]) => key + '=' + (v.type === 'stringValue' ? JSON.stringify(v.value) : v.value))
    .join(' ');
}

function printTree(spans) {
  const ms = (s) => ((Number(BigInt(s.end) - BigInt(s.start)) / 1e6).toFixed(2) + ' ms');
  const byParent = new Map();
  for (const span of spans) {
    if (!byParent.has(span.parentSpanId)) byParent.set(span.parentSpanId, []);
    byParent.get(span.parentSpanId).push(span);
  }
  const ids = new Set(spans.map((s) => s.spanId));
  const roots = spans.filter((s) => !ids.has(s.parentSpanId));
  const walk = (span, prefix, last, top) => {
    const status = span.status && span.status.code === 'STATUS_CODE_ERROR' ? '  ERROR ' + JSON.stringify(span.status.message) : '';
    const head = top ? '' : prefix + (last ? '└─ ' : '├─ ');
    console.log(head + span.name + ' [' + span.service + '] span ' + span.spanId + ' ' + shown(span.attributes) + '  ' + ms(span) + status);
    const inner = top ? '' : prefix + (last ? '   ' : '│  ');
    for (const event of span.events) console.log(inner + '   · ' + event.name + ' ' + shown(event.attributes));
    const children = (byParent.get(span.spanId) || []).sort((a, b) => (BigInt(a.start) < BigInt(b.start) ? -1 : 1));
    children.forEach((child, i) => walk(child, inner, i === children.length - 1, false));
  };
  console.log('trace ' + spans[0].traceId + ': ' + spans.length + ' spans from ' + new Set(spans.map((s) => s.service)).size + ' processes');
  for (const root of roots) walk(root, '', true, true);
}

async function main() {
  await until(() => port !== null, 10000);
  if (port === null) {
    failures.push('the receiver did not start');
    return finish();
  }
  const env = Object.assign({}, process.env, { OTEL_EXPORTER_OTLP_ENDPOINT: 'http://127.0.0.1:' + port });
  delete env.OTEL_SERVICE_NAME;
  delete env.OTEL_EXPORTER_OTLP_TRACES_ENDPOINT;
  const demo = spawn(binary, [], { env, stdio: ['ignore', 'inherit', 'inherit'] });
  const code = await new Promise((resolve) => demo.on('exit', resolve));
  check(code === 0, 'the demo exits 0, not ' + code);

  // Four spans from the front (checkout, three fetches), six from the service.
  await until(() => spansOf().length >= 10, 10000);
  const spans = spansOf();
  check(spans.length === 10, 'ten spans, not ' + spans.length);
  if (spans.length === 0) return finish();
  const named = (name) => spans.filter((s) => s.name === name);
  const [checkout] = named('checkout');
  const fetches = named('fetch_price');
  const handled = named('handle_request');
  const lookUps = named('look_up');
  check(checkout && fetches.length === 3 && handled.length === 3 && lookUps.length === 3, 'the spans of both processes');
  if (failures.length) return finish();

  check(new Set(spans.map((s) => s.traceId)).size === 1, 'one trace id for all');
  check(checkout.parentSpanId === '' && checkout.service === 'shop-front', 'checkout is the root, in the front');
  for (const fetch of fetches) {
    const item = fetch.attributes.item.value;
    check(fetch.parentSpanId === checkout.spanId && fetch.service === 'shop-front', item + ': fetched inside checkout');
    const remote = handled.filter((h) => h.parentSpanId === fetch.spanId);
    check(remote.length === 1, item + ': one request handled as the fetch\'s child, across the processes');
    if (remote.length !== 1) continue;
    const [handle] = remote;
    check(handle.service === 'price-service', item + ': handled by the service');
    check(handle.attributes.path.value === '/price/' + item, item + ': the path handled');
    check(BigInt(fetch.start) <= BigInt(handle.start) && BigInt(handle.end) <= BigInt(fetch.end),
      item + ': handled while the front waited');
    const lookUp = lookUps.find((l) => l.parentSpanId === handle.spanId);
    check(lookUp !== undefined && lookUp.attributes.item.value === item, item + ': looked up inside the handler');
    const failed = item === 'unicorn';
    const code = (s) => (s.status ? s.status.code : 'STATUS_CODE_UNSET');
    check(code(lookUp) === (failed ? 'STATUS_CODE_ERROR' : 'STATUS_CODE_UNSET'), item + ': look_up status');
    check(code(fetch) === (failed ? 'STATUS_CODE_ERROR' : 'STATUS_CODE_UNSET'), item + ': fetch_price status');
    check(fetch.attributes.port.type === 'intValue', item + ': the port is an integer');
  }
  check(checkout.events.some((e) => e.name === 'checked out' && e.attributes.total.value === '1430'), 'the total, 1430');
  printTree(spans);
  finish();
}

main().catch((error) => {
  failures.push(String(error && error.stack));
  finish();
});
