// Project inspection: type and default command, wrapper search, documents, Storybook, API.
#include "infrastructure/discovery/inspect_folder.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "domain/common/ascii.hpp"
#include "domain/common/json.hpp"
#include "domain/common/json_limits.hpp"
#include "domain/common/utf8.hpp"
#include "domain/discovery_rules/project_rules.hpp"
#include "infrastructure/discovery/build_files.hpp"
#include "infrastructure/discovery/detail/path_parts.hpp"
#include "infrastructure/discovery/project_files.hpp"
#include "platform/paths.hpp"

namespace orlesk::discovery {

namespace fs = std::filesystem;
namespace rules = discovery_rules;

namespace {

// Used when the chosen script names no port, and when only a .storybook folder exists.
constexpr std::uint16_t kStorybookDefaultPort = 6006;

// The error code is swallowed: an entry that cannot be checked counts as absent.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool is_file_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool is_directory_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

enum class BuildSystem { kNone, kGradle, kMaven };

// Inherited root text alone makes a Gradle project. Gradle names are tried before pom.xml, so a
// folder with both counts as Gradle.
BuildSystem build_system(const fs::path& folder, bool inherited) {
  if (inherited) return BuildSystem::kGradle;
  for (const char* name : {"build.gradle.kts", "build.gradle", "settings.gradle.kts", "settings.gradle"}) {
    if (is_file_at(folder / name)) return BuildSystem::kGradle;
  }
  if (is_file_at(folder / "pom.xml")) return BuildSystem::kMaven;
  return BuildSystem::kNone;
}

// "./gradlew", "../../mvnw", ... or the plain tool when no wrapper lies up to three levels up.
std::string launcher(const fs::path& folder, BuildSystem system) {
  // For /a/b/c with no wrapper of its own and only /a/gradlew, the loop tries /a/b and then /a,
  // and gives "../../gradlew".
  const std::string wrapper = system == BuildSystem::kGradle ? "gradlew" : "mvnw";
  if (is_file_at(folder / wrapper)) return "./" + wrapper;
  std::optional<fs::path> level = folder;
  std::string climb;
  for (int up = 1; up <= 3; ++up) {
    // The parent is taken from the text, not resolved, so "../" counts written levels.
    level = detail::parent_as_written(*level);
    if (!level) break;
    climb += "../";
    if (is_file_at(*level / wrapper)) return climb + wrapper;
  }
  return system == BuildSystem::kGradle ? "gradle" : "mvn";
}

void apply_java_rules(Project& project, const fs::path& folder, BuildSystem system,
                      const std::optional<std::string>& inherited) {
  std::string text = system == BuildSystem::kGradle ? read_build_text(folder, kGradleBuildFiles).value_or("")
                                                    : read_build_text(folder, kMavenBuildFiles).value_or("");
  // The root build text is appended, so a Spring Boot plugin declared only at the root marks every
  // module as Spring Boot.
  if (inherited) text += *inherited;
  bool spring = text.find("org.springframework.boot") != std::string::npos ||
                text.find("spring-boot-starter") != std::string::npos;
  project.project_type = spring ? ProjectType::kSpringBoot : ProjectType::kJava;
  // Maven with Spring gives "spring-boot:run" and Maven without it "compile exec:java", each after
  // the launcher found above.
  std::string task = system == BuildSystem::kGradle ? (spring ? "bootRun" : "run")
                                                    : (spring ? "spring-boot:run" : "compile exec:java");
  project.default_command = launcher(folder, system) + " " + task;
}

// package.json as an object with members in file order; discarded when absent or malformed.
Json read_package_json(const fs::path& folder) {
  auto text = read_text_capped(folder / "package.json");
  // Over-deep text is refused before it is parsed. A parse error or a value that is not an object
  // both give a discarded value, so member() finds nothing in it.
  if (!text || find_excess_json_depth(*text)) return Json(Json::value_t::discarded);
  auto parsed = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return Json(Json::value_t::discarded);
  return parsed;
}

const Json& member(const Json& object, const char* key) {
  // Returned by reference, so a missing key or a package that is not an object still yields a
  // valid null value.
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// The order of the checks decides ties: angular.json wins over all; pubspec.yaml beats a build
// file; Gradle or Maven beats Cargo.toml, go.mod and package.json. Any entry counts, so a folder
// with one of these names matches too. Returns false with the project untouched when nothing
// matches.
bool decide_type(Project& project, const fs::path& folder, const std::optional<std::string>& inherited,
                 const Json& package) {
  if (entry_exists(folder / "angular.json")) {
    project.project_type = ProjectType::kAngular;
    project.default_command = "npm start";
  } else if (entry_exists(folder / "pubspec.yaml")) {
    project.project_type = ProjectType::kFlutter;
    project.default_command = "flutter run";
  } else if (auto system = build_system(folder, inherited.has_value()); system != BuildSystem::kNone) {
    apply_java_rules(project, folder, system, inherited);
  } else if (entry_exists(folder / "Cargo.toml")) {
    project.project_type = ProjectType::kRust;
    project.default_command = "cargo run";
  } else if (entry_exists(folder / "go.mod")) {
    project.project_type = ProjectType::kGo;
    project.default_command = "go run .";
  } else if (entry_exists(folder / "package.json")) {
    project.project_type = ProjectType::kNode;
    project.default_command = rules::node_default_command(detect_package_manager(folder), member(package, "scripts"));
  } else {
    return false;
  }
  return true;
}

void find_storybook(ProjectDocs& docs, const fs::path& folder, const Json& package) {
  // A Storybook script in package.json wins over a .storybook folder. Its port comes from the
  // script, or else is 6006.
  if (auto script = rules::choose_storybook_script(member(package, "scripts"))) {
    docs.storybook = true;
    docs.storybook_command = rules::script_run_command(detect_package_manager(folder), script->name);
    docs.storybook_port = rules::port_from_script(script->value).value_or(kStorybookDefaultPort);
  } else if (is_directory_at(folder / ".storybook")) {
    docs.storybook = true;
    docs.storybook_port = kStorybookDefaultPort;
    docs.storybook_command = rules::storybook_dev_command(detect_package_manager(folder), kStorybookDefaultPort);
  }
}

void find_api(ProjectDocs& docs, const fs::path& folder, const Json& package) {
  std::vector<std::string> dependencies;
  for (const char* key : {"dependencies", "devDependencies"}) {
    const Json& list = member(package, key);
    if (!list.is_object()) continue;
    for (const auto& [name, value] : list.items()) dependencies.push_back(name);
  }
  // A Node Swagger dependency ends the search, so the Spring files are never read for such a
  // project.
  if (auto path = rules::node_swagger_path(dependencies)) {
    docs.swagger_path = path;
    // A port in the scripts is used first; only without one is .env read.
    docs.api_port = rules::port_from_scripts(member(package, "scripts"));
    if (!docs.api_port) {
      if (auto env = read_text_capped(folder / ".env")) docs.api_port = rules::port_from_env_text(*env);
    }
    return;
  }

  static constexpr std::array<const char*, 9> kSpringFiles = {
      "pom.xml", "build.gradle", "build.gradle.kts", "src/main/resources/application.properties",
      "src/main/resources/application.yml", "src/main/resources/application.yaml", "application.properties",
      "application.yml", "application.yaml"};
  // Each Spring file present is lowered before the rules search it; a missing file is skipped.
  std::vector<std::string> lowered;
  for (const char* name : kSpringFiles) {
    if (auto text = read_text_capped(folder / name)) lowered.push_back(ascii::to_lower(*text));
  }
  docs.swagger_path = rules::spring_swagger_path(lowered);
  if (!docs.swagger_path) return;

  // Properties files are tried before YAML, and the first file that yields a port wins. The
  // assignment inside the test stores each attempt, so a file without a port leaves api_port empty
  // for the next one.
  for (const char* name : {"src/main/resources/application.properties", "application.properties"}) {
    auto text = read_text_capped(folder / name);
    if (!text) continue;
    if ((docs.api_port = rules::port_from_properties_text(*text))) return;
  }
  for (const char* name : {"src/main/resources/application.yml", "src/main/resources/application.yaml",
                           "application.yml", "application.yaml"}) {
    auto text = read_text_capped(folder / name);
    if (!text) continue;
    if ((docs.api_port = rules::port_from_yaml_text(*text))) return;
  }
}

}  // namespace

// The path must be valid UTF-8 and must end in a named component; a root, an empty path or one
// that ends in ".." gives nothing.
std::optional<Project> inspect_folder(const std::string& path, const std::optional<std::string>& inherited_build_text,
                                      git::StatusCache* status_cache) {
  if (!is_valid_utf8(path)) return std::nullopt;
  const fs::path folder = platform::path_from_utf8(path);
  auto last = detail::last_component(folder);
  if (!last) return std::nullopt;
  std::string name = platform::path_text(*last);
  if (!is_valid_utf8(name)) return std::nullopt;

  // package.json is read once and shared by the type, Storybook and API checks.
  const Json package = read_package_json(folder);
  Project project;
  // The type is decided before any document is looked up, so a folder that is not a project costs
  // no further reads.
  if (!decide_type(project, folder, inherited_build_text, package)) return std::nullopt;

  project.docs.readme = find_document(folder, kReadmeNames).has_value();
  project.docs.changelog = find_document(folder, kChangelogNames).has_value();
  project.docs.openapi_file = find_openapi_file(folder);

  find_storybook(project.docs, folder, package);
  find_api(project.docs, folder, package);

  // Last: in a scan, a project of a repository being read waits here for that read, and
  // everything above is done meanwhile.
  auto status = status_cache ? git::read_repository_status(path, *status_cache) : git::read_repository_status(path);
  project.git_branch = std::move(status.branch);
  project.git = status.summary;

  // Both id and name start as the folder's last component; gradle_modules and the scan's look_at
  // overwrite them afterwards.
  project.id = name;
  project.name = std::move(name);
  project.path = path;
  // Every newly inspected project starts out stopped.
  project.status = ProjectStatus::kStopped;
  return project;
}

}  // namespace orlesk::discovery
