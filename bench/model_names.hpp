#pragma once
// The names of the batch models: `count` names, `percent` of them "takenN.TLD" (the
// loopback DNS fake delegates them) spread evenly, the others "freeN.TLD"; each kind
// takes the TLDs in turn.

#include <string>
#include <vector>

#include <fmt/format.h>

struct ModelNames {
    std::vector<std::string> names;
    int delegated = 0;
};

inline ModelNames model_names(int count, int percent, const std::vector<std::string>& tlds) {
    ModelNames out;
    for (int i = 0; i < count; ++i) {
        // Name i is delegated while the running share stays at the percentage.
        const bool taken = (out.delegated + 1) * 100 <= (i + 1) * percent;
        out.delegated += taken;
        const int of_kind = taken ? out.delegated - 1 : i - out.delegated;
        out.names.push_back(fmt::format("{}{}.{}", taken ? "taken" : "free", i,
                                        tlds[static_cast<size_t>(of_kind) % tlds.size()]));
    }
    return out;
}
