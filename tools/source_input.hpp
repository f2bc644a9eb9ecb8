// Reading a source file within bounds. A regular file's size is checked before it is
// read; pipes and devices are read in chunks up to the limit. Input that cannot be Rust
// source ends the read at its first sign (bytes that are not UTF-8, a NUL where a token
// would start), so `/dev/zero` or `/dev/urandom` end at once: the text returned then is
// the prefix read so far, whose lexing gives the error the whole input would.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>

namespace kelvo::tools {

// The largest input read: 1 GiB.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{1} << 30;

// Why a file was not read: "cannot read the file", "input larger than 1 GiB".
struct ReadError {
  std::string message;
};

// Reads the file at `path`, or `in` for "-".
std::variant<std::string, ReadError> read_source(const std::string& path, std::istream& in,
                                                 std::uint64_t limit = kMaxInputBytes);

}  // namespace kelvo::tools
