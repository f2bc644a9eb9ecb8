// Faults of the engine itself: the compile error that reports one, and the
// guard that turns whatever a piece of work throws into a value, so that
// nothing is thrown out of the engine.
#pragma once

#include <exception>
#include <new>
#include <string_view>

#include "platform/lex/diagnostics.hpp"
#include "platform/lex/token.hpp"

namespace kelvo {

// `::core::compile_error! { "internal error in #[instrument]: WHAT" }` at the call site.
TokenStream internal_error(std::string_view what);

namespace detail {

// `on_fault(what)`, or an empty answer when that throws too.
template <class OnFault>
auto fault_answer(OnFault& on_fault, std::string_view what) noexcept -> decltype(on_fault(what)) {
  try {
    return on_fault(what);
  } catch (...) {
    return {};
  }
}

}  // namespace detail

// `work()`, or for an exception it throws, `on_fault(what)` with what went wrong (called inside the
// handler, while the exception's own words live).
template <class Work, class OnFault>
auto guarded(Work work, OnFault on_fault) noexcept -> decltype(work()) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return detail::fault_answer(on_fault, diagnostic<Diag::OutOfMemory>());
  } catch (const std::exception& e) {
    return detail::fault_answer(on_fault, std::string_view(e.what()));
  } catch (...) {
    return detail::fault_answer(on_fault, diagnostic<Diag::UnknownException>());
  }
}

}  // namespace kelvo
