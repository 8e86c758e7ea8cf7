// Gradle module expansion: settings file, root build text, one inspection per module.
#include "infrastructure/discovery/gradle_modules.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "domain/discovery_rules/gradle_settings.hpp"
#include "infrastructure/discovery/build_files.hpp"
#include "infrastructure/discovery/detail/parallel.hpp"
#include "infrastructure/discovery/inspect_folder.hpp"
#include "platform/paths.hpp"

namespace orlesk::discovery {

namespace fs = std::filesystem;

std::vector<Project> gradle_modules(const std::string& folder_text, git::StatusCache* status_cache) {
  const fs::path folder = platform::path_from_utf8(folder_text);
  auto settings = read_build_text(folder, kGradleSettingsFiles);
  if (!settings) return {};
  const std::string root_build = read_build_text(folder, kGradleBuildFiles).value_or("");
  const auto module_paths = discovery_rules::read_gradle_module_paths(*settings);

  std::vector<std::optional<Project>> found(module_paths.size());
  detail::parallel_for(module_paths.size(), [&](std::size_t i) {
    const auto& module_path = module_paths[i];
    auto relative = platform::path_from_utf8(module_path);
    // The reader already refuses paths that climb out; this keeps a joined path from ever
    // replacing the build folder on any platform.
    if (relative.has_root_path()) return;
    auto module_folder = folder / relative;
    std::error_code ec;
    if (!fs::is_directory(module_folder, ec)) return;
    auto project = inspect_folder(platform::path_text(module_folder), root_build, status_cache);
    if (!project) return;
    project->id = module_path;
    std::replace(project->id.begin(), project->id.end(), '/', '-');
    project->name = module_path;
    found[i] = std::move(project);
  });

  std::vector<Project> projects;
  for (auto& project : found) {
    if (project) projects.push_back(std::move(*project));
  }
  return projects;
}

}  // namespace orlesk::discovery
