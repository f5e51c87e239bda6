#pragma once
// Shared by the fuzz targets: a crash that names the broken rule. common.cpp, linked
// into every target, quiets the log before the first input.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace dq_fuzz {

// A property that must hold for every input; a violation is a finding.
inline void require(bool ok, std::string_view rule) {
    if (ok) return;
    std::fprintf(stderr, "broken rule: %.*s\n", static_cast<int>(rule.size()), rule.data());
    std::abort();
}

}  // namespace dq_fuzz
