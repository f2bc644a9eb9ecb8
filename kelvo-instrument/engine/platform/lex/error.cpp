#include "platform/lex/error.hpp"

#include <memory>

namespace kelvo {
namespace {

std::unique_ptr<std::vector<Diagnostic>> one_message(std::string message, SpanId start, SpanId end) {
  auto list = std::make_unique<std::vector<Diagnostic>>();
  list->push_back({std::move(message), start, end});
  return list;
}

}  // namespace

void Error::drop(std::vector<Diagnostic>* list) { std::unique_ptr<std::vector<Diagnostic>> owned(list); }

Error::Error(std::string message, SpanId span) : list_(one_message(std::move(message), span, span).release()) {}

Error::Error(std::string message, SpanId start, SpanId end)
    : list_(one_message(std::move(message), start, end).release()) {}

Error::Error(const Error& o) { *this = o; }

Error& Error::operator=(const Error& o) {
  if (this != &o) {
    auto copy = o.list_ ? std::make_unique<std::vector<Diagnostic>>(*o.list_) : nullptr;
    if (list_) drop(list_);
    list_ = copy.release();
  }
  return *this;
}

const std::vector<Diagnostic>& Error::messages() const {
  static const std::vector<Diagnostic> kNone;
  return list_ ? *list_ : kNone;
}

void Error::combine(Error other) {
  if (!other.list_) return;
  if (!list_) {
    list_ = std::exchange(other.list_, nullptr);
    return;
  }
  for (Diagnostic& m : *other.list_) list_->push_back(std::move(m));
}

}  // namespace kelvo
