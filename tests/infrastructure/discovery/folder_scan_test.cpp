// Gradle module expansion and the folder scan on real folders and repositories.
#include "infrastructure/discovery/folder_scan.hpp"

#include <gtest/gtest.h>

#include "adapters/commands/results.hpp"
#include "infrastructure/discovery/gradle_modules.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::discovery {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Collects project names in report order, so a test can compare the whole sequence at once.
std::vector<std::string> names(const std::vector<Project>& projects) {
  std::vector<std::string> out;
  for (const auto& p : projects) out.push_back(p.name);
  return out;
}

// Project ids in report order, checked where they differ from the names.
std::vector<std::string> ids(const std::vector<Project>& projects) {
  std::vector<std::string> out;
  for (const auto& p : projects) out.push_back(p.id);
  return out;
}

// This overload also checks that every skipped entry carries kNotAProjectReason, so each test that
// uses it asserts the reason too.
std::vector<std::string> names(const std::vector<SkippedFolder>& skipped) {
  std::vector<std::string> out;
  for (const auto& s : skipped) {
    out.push_back(s.name);
    EXPECT_EQ(s.reason, kNotAProjectReason);
  }
  return out;
}

using Names = std::vector<std::string>;

TEST(GradleModules, OneProjectPerExistingModuleInSettingsOrder) {
  TempDir tmp;
  // ':missing' has no folder and 'notes' is a plain file, so neither yields a module; ':lib:core'
  // maps to the folder lib/core.
  write_file(tmp / "settings.gradle", "include ':lib:core', ':app'\ninclude ':missing', ':notes'\n");
  write_file(tmp / "build.gradle", "plugins { id 'org.springframework.boot' }");
  write_file(tmp / "gradlew", "");
  write_file(tmp / "app/build.gradle", "");
  fs::create_directories(tmp / "lib/core/src");  // no build file of its own: inherits the root's
  write_file(tmp / "notes", "a file, not a folder");
  auto modules = gradle_modules(tmp.str());
  // Modules keep settings order and ids swap '/' for '-'. The gradlew path climbs one '..' per
  // path segment, so lib/core gets ../../gradlew and app gets ../gradlew.
  ASSERT_EQ(names(modules), (Names{"lib/core", "app"}));
  EXPECT_EQ(ids(modules), (Names{"lib-core", "app"}));
  EXPECT_EQ(modules[0].project_type, ProjectType::kSpringBoot);
  EXPECT_EQ(modules[0].default_command, "../../gradlew bootRun");
  EXPECT_EQ(modules[1].default_command, "../gradlew bootRun");
  EXPECT_EQ(modules[1].path, (tmp / "app").string());
}

TEST(GradleModules, AnAngularModuleStaysAngular) {
  TempDir tmp;
  write_file(tmp / "settings.gradle.kts", "include(\"web\")");
  // A module folder holding angular.json is typed Angular, not by the Gradle build.
  write_file(tmp / "web/angular.json", "{}");
  auto modules = gradle_modules(tmp.str());
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0].project_type, ProjectType::kAngular);
}

TEST(GradleModules, NeverLeavesTheBuildFolder) {
  TempDir tmp;
  write_file(tmp / "outside/package.json", "{}");
  // An absolute path, a '../' path and a ':..:' path all resolve outside build/, so each is
  // dropped and nothing is returned.
  write_file(tmp / "build/settings.gradle",
             "include '" + (tmp / "outside").string() + "'\ninclude '../outside', ':..:outside'\n");
  EXPECT_TRUE(gradle_modules((tmp / "build").string()).empty());
}

TEST(GradleModules, SettingsFileChoiceFollowsTheReaders) {
  TempDir tmp;
  // The .kts file holds a byte that is not valid UTF-8, so it is passed over and the module comes
  // from settings.gradle instead.
  write_file(tmp / "settings.gradle.kts", "include(\"a\")\n\xFF");  // not UTF-8: skipped
  write_file(tmp / "settings.gradle", "include 'b'");
  write_file(tmp / "a/go.mod", "");
  write_file(tmp / "b/go.mod", "");
  EXPECT_EQ(names(gradle_modules(tmp.str())), (Names{"b"}));
  EXPECT_TRUE(gradle_modules((tmp / "a").string()).empty());  // no settings file
}

// One scan of a mixed folder: projects, non-project folders, ignored names and a loose file.
TEST(FolderScan, SortsProjectsAndSkipsAndPassesOverIgnoredFolders) {
  TempDir tmp;
  write_file(tmp / "web/angular.json", "{}");
  write_file(tmp / "api/pom.xml", "<artifactId>spring-boot-starter-web</artifactId>");
  fs::create_directories(tmp / "notes");
  fs::create_directories(tmp / "Zeta-notes");
  // Each ignored name holds a project file, yet none shows up in projects or in skipped.
  for (const char* ignored : {"node_modules", "target", "dist", "build", "vendor", "out", ".git", ".idea"}) {
    write_file(tmp / ignored / "package.json", "{}");
  }
  write_file(tmp / "Build/package.json", "{}");  // names are compared exactly
  write_file(tmp / "loose-file.json", "{}");
  auto report = scan_folder_report(tmp.str());
  ASSERT_TRUE(report) << report.error().message;
  // Names sort by byte, so 'Build' comes before 'api', and the loose file is neither a project nor
  // skipped.
  EXPECT_EQ(names(report->projects), (Names{"Build", "api", "web"}));
  EXPECT_EQ(names(report->skipped), (Names{"Zeta-notes", "notes"}));
  EXPECT_FALSE(report->root_is_project);
  EXPECT_EQ(report->projects[1].project_type, ProjectType::kSpringBoot);
  EXPECT_EQ(report->projects[1].path, (tmp / "api").string());
}

TEST(FolderScan, UpperCaseSortsFirst) {
  TempDir tmp;
  write_file(tmp / "alpha/go.mod", "");
  // 'Z' sorts before any lower-case letter, and 'alp' comes before 'alpha' because it is its
  // prefix.
  write_file(tmp / "Zeta/go.mod", "");
  write_file(tmp / "alp/go.mod", "");
  EXPECT_EQ(names(scan_folder_report(tmp.str())->projects), (Names{"Zeta", "alp", "alpha"}));
}

TEST(FolderScan, TheRootItselfWhenNoSubfolderIsAProject) {
  TempDir tmp;
  write_file(tmp / "package.json", "{}");
  fs::create_directories(tmp / "src");
  // src is not reported as skipped and node_modules is ignored: once the root itself is the
  // project, skipped stays empty.
  fs::create_directories(tmp / "node_modules/x");
  auto report = scan_folder_report(tmp.str());
  ASSERT_TRUE(report);
  ASSERT_EQ(report->projects.size(), 1u);
  EXPECT_EQ(report->projects[0].path, tmp.str());
  EXPECT_TRUE(report->skipped.empty());
  EXPECT_TRUE(report->root_is_project);
}

TEST(FolderScan, EmptyAndNonProjectFolders) {
  TempDir tmp;
  // An empty folder is a success with nothing found, not an error.
  auto report = scan_folder_report(tmp.str());
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->projects.empty());
  EXPECT_TRUE(report->skipped.empty());
  EXPECT_FALSE(report->root_is_project);

  fs::create_directories(tmp / "b");
  fs::create_directories(tmp / "A");
  report = scan_folder_report(tmp.str());
  EXPECT_EQ(names(report->skipped), (Names{"A", "b"}));
}

TEST(FolderScan, ANameThatIsNotUtf8IsSkippedUnderItsReplacedName) {
  TempDir tmp;
  // The 0xFF byte cannot be UTF-8. The folder is skipped even though it has a package.json, and it
  // is listed with the byte replaced by U+FFFD. The report must still serialise to JSON.
  write_file(tmp / "bad\xFF" / "package.json", "{}");
  write_file(tmp / "good/package.json", "{}");
  auto report = scan_folder_report(tmp.str());
  ASSERT_TRUE(report);
  EXPECT_EQ(names(report->projects), (Names{"good"}));
  EXPECT_EQ(names(report->skipped), (Names{"bad\xEF\xBF\xBD"}));
  EXPECT_NO_THROW(commands::to_json(report.value()).dump());
}

TEST(FolderScan, GradleRootGivesItsModulesOnly) {
  TempDir tmp;
  write_file(tmp / "settings.gradle", "include 'z', 'a'");
  write_file(tmp / "z/build.gradle", "");
  write_file(tmp / "a/build.gradle", "");
  write_file(tmp / "other/package.json", "{}");
  fs::create_directories(tmp / "notes");
  auto report = scan_folder_report(tmp.str());
  ASSERT_TRUE(report);
  // Modules come back sorted by name, a before z, unlike the settings order of gradle_modules;
  // other/ and notes/ are neither listed nor skipped.
  EXPECT_EQ(names(report->projects), (Names{"a", "z"}));
  EXPECT_TRUE(report->skipped.empty());
  EXPECT_FALSE(report->root_is_project);
}

TEST(FolderScan, GradleSubfolderModulesArePrefixed) {
  TempDir tmp;
  write_file(tmp / "services/settings.gradle", "include ':app:core'");
  write_file(tmp / "services/app/core/build.gradle", "");
  write_file(tmp / "services/package.json", "{}");  // not inspected: its modules stand for it
  auto report = scan_folder_report(tmp.str());
  ASSERT_EQ(report->projects.size(), 1u);
  // A settings file in a subfolder prefixes its modules with that folder, giving the id
  // services-app-core and the name services/app/core.
  EXPECT_EQ(report->projects[0].id, "services-app-core");
  EXPECT_EQ(report->projects[0].name, "services/app/core");
}

TEST(FolderScan, FailsWithThePathAndTheSystemTextWhenTheFolderCannotBeListed) {
  TempDir tmp;
  write_file(tmp / "file.txt", "x");
  auto report = scan_folder_report((tmp / "file.txt").string());
  ASSERT_FALSE(report);
  // The message is the path, then ': ', then the system's error text.
  EXPECT_EQ(report.error().message, (tmp / "file.txt").string() + ": Not a directory");
  report = scan_folder_report((tmp / "missing").string());
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message, (tmp / "missing").string() + ": No such file or directory");
}

TEST(FolderScan, ManySubfoldersKeepTheirOrder) {
  TempDir tmp;
  Names expected;
  for (int i = 0; i < 60; ++i) {
    auto name = "p" + std::to_string(1000 + i);
    write_file(tmp / name / "go.mod", "");
    expected.push_back(name);
    // Sixty projects and sixty non-project folders; because the names all have the same length,
    // byte order matches creation order.
    fs::create_directories(tmp / ("s" + std::to_string(1000 + i)));
  }
  auto report = scan_folder_report(tmp.str());
  EXPECT_EQ(names(report->projects), expected);
  EXPECT_EQ(report->skipped.size(), 60u);
}

TEST(FolderScan, ReadsEachProjectsRepositoryState) {
  TempDir tmp;
  // A monorepo with two projects, one with an untracked file, and a project in its own repository.
  testing::git_init(tmp / "mono");
  write_file(tmp / "mono/web/package.json", "{}");
  write_file(tmp / "mono/api/go.mod", "");
  // The commit happens before new.go exists, so new.go stays untracked inside api/.
  testing::git_commit_all(tmp / "mono", "init");
  write_file(tmp / "mono/api/new.go", "");
  testing::git_init(tmp / "solo");
  write_file(tmp / "solo/Cargo.toml", "");
  testing::git_commit_all(tmp / "solo", "init");
  testing::sh_ok("git checkout -q -b feature", tmp / "solo");

  auto mono = scan_folder_report((tmp / "mono").string());
  ASSERT_TRUE(mono);
  ASSERT_EQ(names(mono->projects), (Names{"api", "web"}));
  // Both mono projects read the one enclosing repository, and api is dirty from the untracked
  // new.go.
  EXPECT_EQ(mono->projects[0].git_branch, "main");
  EXPECT_TRUE(mono->projects[0].git.dirty);
  EXPECT_FALSE(mono->projects[1].git.dirty);  // the change lies outside web/

  // Scanning from tmp, solo reads its own repository on its checked-out branch, while mono, whose
  // projects sit a level deeper, is only listed as skipped.
  auto solo = scan_folder_report(tmp.str());
  ASSERT_TRUE(solo);
  EXPECT_EQ(names(solo->projects), (Names{"solo"}));
  EXPECT_EQ(solo->projects[0].git_branch, "feature");
  EXPECT_EQ(names(solo->skipped), (Names{"mono"}));
}

}  // namespace
}  // namespace orlesk::discovery
