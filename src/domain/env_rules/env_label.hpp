// The short labels shown for environment files ("Dev", "QA", "Production", "Default", ...).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/env_rules/env_format.hpp"

namespace orlesk::env_rules {

enum class EnvTier { kDev, kQa, kProduction };

// "Dev", "QA" or "Production".
std::string_view tier_label(EnvTier tier);

// The tier of a profile word: compared after lower-casing, folding the common Portuguese
// and Spanish accents and dropping white space ("Homologação" is QA, "PROD" Production).
std::optional<EnvTier> profile_tier(std::string_view word);

// The label of the file at `path` (relative; "\" counts as "/") of `format`.
std::string env_label(std::string_view path, EnvFormat format);

}  // namespace orlesk::env_rules
