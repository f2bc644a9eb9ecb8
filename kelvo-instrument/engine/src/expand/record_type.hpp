// How a parameter's value is recorded as a span field: directly, for the
// primitive and string types the event library takes as values, or through
// its debug-formatting wrapper for everything else.
#pragma once

#include <array>
#include <string_view>

#include "platform/syntax/views.hpp"

namespace kelvo {

enum class RecordType {
  Value,  // `name = param`
  Debug,  // `name = ::kelvo::field::debug(&param)`
};

// Last path segments recorded as values, compared as exact text.
inline constexpr std::array<std::string_view, 30> VALUE_TYPE_NAMES = {
    "bool",        "str",         "u8",          "i8",          "u16",         "i16",
    "u32",         "i32",         "u64",         "i64",         "u128",        "i128",
    "f32",         "f64",         "usize",       "isize",       "String",      "NonZeroU8",
    "NonZeroI8",   "NonZeroU16",  "NonZeroI16",  "NonZeroU32",  "NonZeroI32",  "NonZeroU64",
    "NonZeroI64",  "NonZeroU128", "NonZeroI128", "NonZeroUsize", "NonZeroIsize", "Wrapping",
};

// The record kind of a parameter declared with the type `ty`: a path type
// whose last segment is in VALUE_TYPE_NAMES (generic arguments ignored), or a
// reference to one at any depth, is a value; anything else is debugged.
RecordType parse_from_ty(const syntax::NodeView& ty);

}  // namespace kelvo
