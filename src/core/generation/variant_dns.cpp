// Resolving brand look-alikes through DNS: which of them exist, where they point
// and whether they can receive mail.

#include "core/generation/brand_monitor.hpp"

namespace domain_quorvel::generation {

void resolve_variants(std::vector<BrandVariant>& variants, const ResolveOptions& options,
                      const CancelToken& stop) {
    (void)variants;
    (void)options;
    (void)stop;  // TODO(dns)
}

}  // namespace domain_quorvel::generation
