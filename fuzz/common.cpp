// Linked into every fuzz target: warnings about unreadable input are expected by the
// thousand, so only findings print.

#include "core/foundation/log.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    domain_quorvel::log::set_threshold(domain_quorvel::log::Level::CRITICAL);
    return 0;
}
