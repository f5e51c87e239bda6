#pragma once
// Knobs of NameStream that tests turn to reach its rare paths.

#include <cstddef>

namespace domain_quorvel::name_input::testing {

// The most bytes a NameStream takes from its input at a time (1 MiB). Tests set
// a few bytes, so that piece boundaries fall inside every record.
extern std::size_t stream_chunk_bytes;

}  // namespace domain_quorvel::name_input::testing
