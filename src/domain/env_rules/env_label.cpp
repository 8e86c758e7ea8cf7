// Labels and tiers of environment files.
#include "domain/env_rules/env_label.hpp"

#include <array>

#include "domain/common/utf8.hpp"
#include "domain/common/white_space.hpp"
#include "domain/env_rules/classify_env_file.hpp"

namespace orlesk::env_rules {
namespace {

// Lower case for the letters that can take part in a tier word (ASCII, Latin-1), plus the
// Kelvin sign; other characters cannot make a tier word match and stay as they are.
char32_t to_lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x212A) return 'k';
  return c;
}

char32_t fold_accent(char32_t c) {
  switch (c) {
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: return 'a';
    case 0xE7: return 'c';
    case 0xE9: case 0xEA: case 0xEB: return 'e';
    case 0xED: case 0xEF: return 'i';
    case 0xF3: case 0xF4: case 0xF5: case 0xF6: return 'o';
    case 0xFA: case 0xFC: return 'u';
    default: return c;
  }
}

// The first character in upper case (ASCII, Latin-1, basic Greek and Cyrillic), the rest
// unchanged.
std::string capitalised(std::string_view text) {
  // "demo" becomes "Demo". Text that decodes to no code points is returned unchanged. Every code
  // point after the first is re-encoded as it was decoded.
  auto cps = decode_utf8(text);
  if (cps.empty()) return std::string(text);
  char32_t c = cps[0];
  std::string out;
  if (c >= 'a' && c <= 'z') {
    out += static_cast<char>(c - 0x20);
  } else if (c == 0xDF) {
    out += "SS";
  } else {
    char32_t upper = c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) upper = c - 0x20;
    else if (c == 0xFF) upper = 0x178;
    else if (c == 0xB5) upper = 0x39C;
    else if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) upper = c - 0x20;
    else if (c == 0x3C2) upper = 0x3A3;
    else if (c >= 0x430 && c <= 0x44F) upper = c - 0x20;
    else if (c >= 0x450 && c <= 0x45F) upper = c - 0x50;
    append_utf8(out, upper);
  }
  for (std::size_t i = 1; i < cps.size(); ++i) append_utf8(out, cps[i]);
  return out;
}

std::string_view file_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The suffix is removed repeatedly, and the caller strips .properties, then .yaml, then .yml. So
// "application-dev.yml.yml" gives "application-dev".
void strip_all(std::string_view& name, std::string_view suffix) {
  while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
}

}  // namespace

std::string_view tier_label(EnvTier tier) {
  switch (tier) {
    case EnvTier::kDev: return "Dev";
    case EnvTier::kQa: return "QA";
    case EnvTier::kProduction: return "Production";
  }
  return "Dev";
}

// Lower-casing must run before accent folding, because fold_accent only maps lower-case letters.
// White space is dropped after both steps, so "Pro d" becomes "prod" and is Production. Matching
// is exact on the whole word, so "production-eu" has no tier.
std::optional<EnvTier> profile_tier(std::string_view word) {
  std::string normal;
  for (char32_t c : decode_utf8(word)) {
    c = fold_accent(to_lower(c));
    if (!is_white_space(c)) append_utf8(normal, c);
  }
  static constexpr std::array<std::string_view, 5> kDev{"dev", "develop", "development", "desenv", "desenvolvimento"};
  static constexpr std::array<std::string_view, 11> kQa{"qa",      "test",      "tests",       "teste",
                                                        "testes",  "quality",   "qualidade",   "homolog",
                                                        "homologacao", "staging", "stage"};
  static constexpr std::array<std::string_view, 3> kProduction{"prod", "production", "producao"};
  for (auto w : kDev) if (normal == w) return EnvTier::kDev;
  for (auto w : kQa) if (normal == w) return EnvTier::kQa;
  for (auto w : kProduction) if (normal == w) return EnvTier::kProduction;
  return std::nullopt;
}

// For dotenv files, ".env.production" gives "Production", while ".env.local" has no tier and keeps
// its full name ".env.local".
std::string env_label(std::string_view raw_path, EnvFormat format) {
  std::string path = slash_path(raw_path);
  std::string_view name = file_name(path);
  switch (format) {
    case EnvFormat::kDotenv:
      if (name.starts_with(".env.")) {
        if (auto tier = profile_tier(name.substr(5))) return std::string(tier_label(*tier));
      }
      return std::string(name);
    case EnvFormat::kJson:
      return "Dart define";
    case EnvFormat::kAngular:
      if (name == "environment.ts") return "Production";
      // The size of at least 16 guarantees a profile of at least one character. For example,
      // "environment.staging.ts" (22 characters) gives substr(12, 7) = "staging", which is QA. An
      // untiered "environment.demo.ts" gives "Demo".
      if (name.size() >= 16 && name.starts_with("environment.") && name.ends_with(".ts")) {
        std::string_view profile = name.substr(12, name.size() - 15);
        if (auto tier = profile_tier(profile)) return std::string(tier_label(*tier));
        return capitalised(profile);
      }
      return std::string(name);
    case EnvFormat::kProperties:
    case EnvFormat::kYaml: {
      std::string_view stem = name;
      // For example, "application-qa.yml" gives the profile "qa" and therefore "QA".
      // "application-local.properties" gives "local", which unlike the Angular case is not
      // capitalised. "application.yml" gives "Default".
      strip_all(stem, ".properties");
      strip_all(stem, ".yaml");
      strip_all(stem, ".yml");
      if (stem.size() > 12 && stem.starts_with("application-")) {
        std::string_view profile = stem.substr(12);
        if (auto tier = profile_tier(profile)) return std::string(tier_label(*tier));
        return std::string(profile);
      }
      return "Default";
    }
  }
  return std::string(name);
}

}  // namespace orlesk::env_rules
