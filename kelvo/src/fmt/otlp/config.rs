//! The exporter's settings from the standard `OTEL_*` environment variables,
//! with the OpenTelemetry defaults.

use std::time::Duration;

use super::record::Attribute;

/// What the variables say; each setting may still be changed by the builder.
#[derive(Clone, Debug, PartialEq)]
pub(crate) struct Config {
    /// The full URL spans are posted to.
    pub traces_url: String,
    pub service_name: String,
    /// From `OTEL_RESOURCE_ATTRIBUTES`, `service.name` excepted.
    pub resource: Vec<Attribute>,
    pub batch: Batch,
    /// The bound of one request.
    pub request_timeout: Duration,
}

/// The batch span processor's settings.
#[derive(Clone, Debug, PartialEq, Eq)]
pub(crate) struct Batch {
    pub max_queue: usize,
    pub max_batch: usize,
    pub delay: Duration,
    /// The bound of one export, its retries included.
    pub export_timeout: Duration,
    /// The bound of the last export at shutdown.
    pub shutdown_timeout: Duration,
}

impl Default for Batch {
    fn default() -> Batch {
        Batch {
            max_queue: 2048,
            max_batch: 512,
            delay: Duration::from_millis(5000),
            export_timeout: Duration::from_millis(30_000),
            shutdown_timeout: Duration::from_millis(5000),
        }
    }
}

const DEFAULT_ENDPOINT: &str = "http://localhost:4318";

impl Config {
    /// Reads the variables through `get`; what it ignores, and why, goes to `warnings`.
    pub fn from_lookup(get: impl Fn(&str) -> Option<String>, warnings: &mut Vec<String>) -> Config {
        // An empty variable counts as unset.
        let get = |name: &str| {
            get(name)
                .map(|v| v.trim().to_string())
                .filter(|v| !v.is_empty())
        };
        // The signal's own endpoint is used as it is; the generic one gets the signal's path.
        let traces_url = get("OTEL_EXPORTER_OTLP_TRACES_ENDPOINT").unwrap_or_else(|| {
            let base =
                get("OTEL_EXPORTER_OTLP_ENDPOINT").unwrap_or_else(|| DEFAULT_ENDPOINT.into());
            match base.ends_with('/') {
                true => format!("{}v1/traces", base),
                false => format!("{}/v1/traces", base),
            }
        });
        for name in [
            "OTEL_EXPORTER_OTLP_TRACES_PROTOCOL",
            "OTEL_EXPORTER_OTLP_PROTOCOL",
        ] {
            if let Some(protocol) = get(name) {
                if protocol != "http/protobuf" {
                    warnings.push(format!(
                        "{}={:?} is not supported: spans are sent as http/protobuf",
                        name, protocol
                    ));
                }
                break;
            }
        }
        let mut resource = get("OTEL_RESOURCE_ATTRIBUTES")
            .map(|text| {
                resource_attributes(&text).unwrap_or_else(|why| {
                    warnings.push(format!("OTEL_RESOURCE_ATTRIBUTES is ignored: {}", why));
                    Vec::new()
                })
            })
            .unwrap_or_default();
        let from_resource = resource
            .iter()
            .position(|a| a.key == "service.name")
            .map(|at| resource.remove(at));
        let service_name = get("OTEL_SERVICE_NAME")
            .or_else(|| match from_resource.map(|a| a.value) {
                Some(super::record::AnyValue::Str(name)) => Some(name),
                _ => None,
            })
            .unwrap_or_else(unknown_service);
        let mut millis = |names: &[&str], default: Duration| {
            for name in names {
                if let Some(text) = get(name) {
                    match text.parse::<u64>() {
                        Ok(ms) => return Duration::from_millis(ms),
                        Err(_) => warnings.push(format!(
                            "{}={:?} is not a number of milliseconds",
                            name, text
                        )),
                    }
                }
            }
            default
        };
        let defaults = Batch::default();
        let mut batch = Batch {
            delay: millis(&["OTEL_BSP_SCHEDULE_DELAY"], defaults.delay),
            export_timeout: millis(&["OTEL_BSP_EXPORT_TIMEOUT"], defaults.export_timeout),
            ..defaults
        };
        let request_timeout = millis(
            &[
                "OTEL_EXPORTER_OTLP_TRACES_TIMEOUT",
                "OTEL_EXPORTER_OTLP_TIMEOUT",
            ],
            Duration::from_millis(10_000),
        );
        for (name, setting) in [
            ("OTEL_BSP_MAX_QUEUE_SIZE", &mut batch.max_queue),
            ("OTEL_BSP_MAX_EXPORT_BATCH_SIZE", &mut batch.max_batch),
        ] {
            if let Some(text) = get(name) {
                match text.parse::<usize>() {
                    Ok(n) if n > 0 => *setting = n,
                    _ => warnings.push(format!("{}={:?} is not a positive number", name, text)),
                }
            }
        }
        Config {
            traces_url,
            service_name,
            resource,
            batch,
            request_timeout,
        }
    }
}

/// `unknown_service:` and the program's name, or `unknown_service` alone.
fn unknown_service() -> String {
    let program = std::env::current_exe().ok().and_then(|path| {
        path.file_name()
            .map(|name| name.to_string_lossy().into_owned())
    });
    match program {
        Some(program) => format!("unknown_service:{}", program),
        None => "unknown_service".to_string(),
    }
}

/// `key1=value1,key2=value2`, keys and values percent-encoded. Any error
/// discards the whole list, as the OpenTelemetry rules for this variable ask.
fn resource_attributes(text: &str) -> Result<Vec<Attribute>, String> {
    let mut attributes: Vec<Attribute> = Vec::new();
    for pair in text
        .split(',')
        .map(str::trim)
        .filter(|pair| !pair.is_empty())
    {
        let (key, value) = pair
            .split_once('=')
            .ok_or_else(|| format!("{:?} is not key=value", pair))?;
        let key = percent_decode(key.trim())
            .ok_or_else(|| format!("bad percent-encoding in {:?}", pair))?;
        let value = percent_decode(value.trim())
            .ok_or_else(|| format!("bad percent-encoding in {:?}", pair))?;
        if key.is_empty() {
            return Err(format!("{:?} has no key", pair));
        }
        // A key given twice keeps its last value.
        attributes.retain(|a| a.key != key);
        attributes.push(Attribute::string(&key, &value));
    }
    Ok(attributes)
}

fn percent_decode(text: &str) -> Option<String> {
    let bytes = text.as_bytes();
    let mut out = Vec::with_capacity(bytes.len());
    let mut at = 0;
    while at < bytes.len() {
        if bytes[at] == b'%' {
            // Two hex digits exactly: `from_str_radix` alone would take `%+1`.
            let hex = bytes.get(at + 1..at + 3)?;
            if !hex.iter().all(u8::is_ascii_hexdigit) {
                return None;
            }
            out.push(u8::from_str_radix(std::str::from_utf8(hex).ok()?, 16).ok()?);
            at += 3;
        } else {
            out.push(bytes[at]);
            at += 1;
        }
    }
    String::from_utf8(out).ok()
}

#[cfg(test)]
mod tests {
    use super::*;

    fn config(vars: &[(&str, &str)]) -> (Config, Vec<String>) {
        let mut warnings = Vec::new();
        let get = |name: &str| {
            vars.iter()
                .find(|(n, _)| *n == name)
                .map(|(_, v)| v.to_string())
        };
        (Config::from_lookup(get, &mut warnings), warnings)
    }

    #[test]
    fn endpoint_variables_and_their_defaults() {
        let cases: [(&[(&str, &str)], &str); 6] = [
            (&[], "http://localhost:4318/v1/traces"),
            (
                &[("OTEL_EXPORTER_OTLP_ENDPOINT", "http://c:4318")],
                "http://c:4318/v1/traces",
            ),
            (
                &[("OTEL_EXPORTER_OTLP_ENDPOINT", "http://c:4318/base/")],
                "http://c:4318/base/v1/traces",
            ),
            // The signal's own endpoint is taken as it is, and wins.
            (
                &[
                    ("OTEL_EXPORTER_OTLP_ENDPOINT", "http://c:1"),
                    ("OTEL_EXPORTER_OTLP_TRACES_ENDPOINT", "http://t:2/in"),
                ],
                "http://t:2/in",
            ),
            (
                &[("OTEL_EXPORTER_OTLP_TRACES_ENDPOINT", "http://t:2")],
                "http://t:2",
            ),
            (
                &[("OTEL_EXPORTER_OTLP_ENDPOINT", "  ")],
                "http://localhost:4318/v1/traces",
            ),
        ];
        for (vars, want) in cases {
            assert_eq!(config(vars).0.traces_url, want, "{:?}", vars);
        }
    }

    #[test]
    fn service_name_and_resource_attributes() {
        let (plain, warnings) = config(&[]);
        assert!(
            plain.service_name.starts_with("unknown_service"),
            "{}",
            plain.service_name
        );
        assert!(warnings.is_empty());

        let (c, _) = config(&[(
            "OTEL_RESOURCE_ATTRIBUTES",
            "service.name=from-attrs, deployment.environment=prod%2Ceu ,k=a=b",
        )]);
        assert_eq!(c.service_name, "from-attrs");
        assert_eq!(
            c.resource,
            [
                Attribute::string("deployment.environment", "prod,eu"),
                Attribute::string("k", "a=b")
            ]
        );
        // OTEL_SERVICE_NAME wins over the attribute.
        let (c, _) = config(&[
            ("OTEL_SERVICE_NAME", "checkout"),
            ("OTEL_RESOURCE_ATTRIBUTES", "service.name=x"),
        ]);
        assert_eq!((c.service_name.as_str(), c.resource.len()), ("checkout", 0));

        for bad in ["a=1,novalue", "a=%zz", "a=%+1", "=1", "a=%e9"] {
            let (c, warnings) = config(&[("OTEL_RESOURCE_ATTRIBUTES", bad)]);
            assert!(c.resource.is_empty(), "{}", bad);
            assert!(
                warnings[0].starts_with("OTEL_RESOURCE_ATTRIBUTES is ignored"),
                "{:?}",
                warnings
            );
        }
    }

    #[test]
    fn batch_settings_and_what_is_refused() {
        let (c, warnings) = config(&[
            ("OTEL_BSP_SCHEDULE_DELAY", "50"),
            ("OTEL_BSP_MAX_QUEUE_SIZE", "16"),
            ("OTEL_BSP_MAX_EXPORT_BATCH_SIZE", "0"),
            ("OTEL_EXPORTER_OTLP_TIMEOUT", "soon"),
            ("OTEL_EXPORTER_OTLP_PROTOCOL", "grpc"),
        ]);
        assert_eq!(c.batch.delay, Duration::from_millis(50));
        assert_eq!((c.batch.max_queue, c.batch.max_batch), (16, 512));
        assert_eq!(c.request_timeout, Duration::from_millis(10_000));
        assert_eq!(warnings.len(), 3, "{:?}", warnings);
        assert!(warnings.iter().any(|w| w.contains("grpc")));
    }
}
