// The wide scan of the brand monitor: every permutation family that look-alike
// scanners use, beyond the monitor's own list.

#include <algorithm>
#include <stdexcept>

#include "core/generation/brand_monitor.hpp"

namespace domain_quorvel::generation {

size_t family_rank(std::string_view family) {
    return static_cast<size_t>(std::find(VARIANT_FAMILIES.begin(), VARIANT_FAMILIES.end(), family) -
                               VARIANT_FAMILIES.begin());
}

std::vector<BrandVariant> BrandMonitor::wide_variants(
    std::string_view brand, const std::optional<std::vector<std::string>>& tlds,
    const std::vector<std::string>& dictionary) const {
    (void)dictionary;
    return generate_variants(brand, tlds);  // TODO(wide): the further families
}

std::vector<std::string> read_dictionary(const std::string& path) {
    throw std::runtime_error(path + ": dictionaries are not read yet");  // TODO(wide)
}

}  // namespace domain_quorvel::generation
