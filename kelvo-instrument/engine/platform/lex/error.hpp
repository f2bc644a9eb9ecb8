// Errors are values: an ordered list of messages, each with a start and an
// end span. Every parser returns its value or exactly one error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/lex/diagnostics.hpp"
#include "platform/lex/token.hpp"

namespace kelvo {

struct Diagnostic {
  std::string message;
  SpanId start = kCallSite;
  SpanId end = kCallSite;
};

// An error is one pointer: empty on success, which is what most values passed
// around are, so that moving or dropping a Result costs a pointer and a test,
// and the message list's code is compiled once, in error.cpp, not at every
// `KELVO_TRY`. The error owns its list; the header holds it as a plain pointer
// so that every includer is spared <memory> (made and freed in error.cpp).
class Error {
 public:
  Error() = default;
  Error(std::string_view message, SpanId span);
  Error(std::string_view message, SpanId start, SpanId end);
  Error(const Error& o);
  Error& operator=(const Error& o);
  Error(Error&& o) noexcept : list_(std::exchange(o.list_, nullptr)) {}
  Error& operator=(Error&& o) noexcept {
    if (this != &o) {
      if (list_) drop(list_);
      list_ = std::exchange(o.list_, nullptr);
    }
    return *this;
  }
  ~Error() {
    if (list_) drop(list_);
  }

  const std::vector<Diagnostic>& messages() const;
  // The first message's text and start span: what a single-message error says.
  const std::string& message() const { return messages().front().message; }
  SpanId span() const { return messages().front().start; }

 private:
  static void drop(std::vector<Diagnostic>* list);
  std::vector<Diagnostic>* list_ = nullptr;
};

// The value or the error of an operation that can fail. An optional beside
// the error rather than a variant: as cheap to pass, and far cheaper to
// compile in each of the many instantiations.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  T* operator->() { return &value_.value(); }
  const T* operator->() const { return &value_.value(); }
  T& operator*() & { return value_.value(); }
  const T& operator*() const& { return value_.value(); }
  const Error& error() const& { return error_; }
  Error&& error() && { return std::move(error_); }

 private:
  std::optional<T> value_;
  Error error_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace kelvo

// Propagates an error: `KELVO_TRY(auto x, parse_thing(cur));`
#define KELVO_CONCAT_INNER(a, b) a##b
#define KELVO_CONCAT(a, b) KELVO_CONCAT_INNER(a, b)
#define KELVO_TRY_IMPL(tmp, decl, expr)          \
  auto tmp = (expr);                             \
  if (!tmp.ok()) return std::move(tmp).error();  \
  decl = std::move(tmp).value()
#define KELVO_TRY(decl, expr) KELVO_TRY_IMPL(KELVO_CONCAT(kelvo_try_, __LINE__), decl, expr)
// Propagates the error of an operation whose value is not needed.
#define KELVO_CHECK(expr)                                              \
  do {                                                                 \
    auto kelvo_check_ = (expr);                                        \
    if (!kelvo_check_.ok()) return std::move(kelvo_check_).error();    \
  } while (0)
