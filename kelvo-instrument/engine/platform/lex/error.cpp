/*
 * Makes, copies and frees the message list an Error owns; a null list stands for no messages.
 */
#include "platform/lex/error.hpp"

#include <memory>

namespace kelvo {
namespace {

std::unique_ptr<std::vector<Diagnostic>> one_message(std::string_view message, SpanId start, SpanId end) {
  auto list = std::make_unique<std::vector<Diagnostic>>();
  list->push_back({std::string(message), start, end});
  return list;
}

}  // namespace

void Error::drop(std::vector<Diagnostic>* list) { std::unique_ptr<std::vector<Diagnostic>> owned(list); }

Error::Error(std::string_view message, SpanId span) : list_(one_message(message, span, span).release()) {}

Error::Error(std::string_view message, SpanId start, SpanId end)
    : list_(one_message(message, start, end).release()) {}

// list_ is already null from its initializer, so the assignment finds nothing to drop.
Error::Error(const Error& o) { *this = o; }

Error& Error::operator=(const Error& o) {
  if (this != &o) {
    // Copied before the old list goes, so a failed allocation leaves this error unchanged.
    auto copy = o.list_ ? std::make_unique<std::vector<Diagnostic>>(*o.list_) : nullptr;
    if (list_) drop(list_);
    list_ = copy.release();
  }
  return *this;
}

const std::vector<Diagnostic>& Error::messages() const {
  // Shared by all errors without a list; message() and span() take its front, so they need a
  // message.
  static const std::vector<Diagnostic> kNone;
  return list_ ? *list_ : kNone;
}

}  // namespace kelvo
