#pragma once
// Shared by the fuzz targets: quiet logging and a crash that names the broken rule.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "domain_quorvel/log.hpp"

namespace dq_fuzz {

// Warnings about unreadable input are expected by the thousand; only findings print.
inline void quiet_logging() { domain_quorvel::log::set_threshold(domain_quorvel::log::Level::CRITICAL); }

// A property that must hold for every input; a violation is a finding.
inline void require(bool ok, std::string_view rule) {
    if (ok) return;
    std::fprintf(stderr, "broken rule: %.*s\n", static_cast<int>(rule.size()), rule.data());
    std::abort();
}

}  // namespace dq_fuzz
