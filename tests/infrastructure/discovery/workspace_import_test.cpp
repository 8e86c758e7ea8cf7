// Code-workspace import on real files and folders: merging, skip reasons and messages.
#include "infrastructure/discovery/workspace_import.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "infrastructure/discovery/folder_scan.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::discovery {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// One skipped entry as a name and reason pair. The defaulted == lets whole vectors be compared in
// a single EXPECT.
struct Row {
  std::string name;
  std::string reason;
  bool operator==(const Row&) const = default;
};

// Keeps the report's order, so the expected list checks order as well as content.
std::vector<Row> rows(const std::vector<SkippedFolder>& skipped) {
  std::vector<Row> out;
  for (const auto& s : skipped) out.push_back({s.name, s.reason});
  return out;
}

// Found by gtest through argument-dependent lookup, so a failed comparison prints each row as
// {name, reason}.
void PrintTo(const Row& row, std::ostream* os) { *os << "{" << row.name << ", " << row.reason << "}"; }

TEST(WorkspaceImport, ResolvesFoldersAndReportsEverySkipReason) {
  TempDir tmp;
  write_file(tmp / "repo/web/package.json", "{}");
  write_file(tmp / "repo/api/go.mod", "");
  write_file(tmp / "repo/notes.txt", "");
  fs::create_directories(tmp / "repo/empty");
  write_file(tmp / "sibling/Cargo.toml", "");
  // The file is JSON with comments and trailing commas, which the import must accept.
  write_file(tmp / "repo/w.code-workspace", R"({
    // comments of both kinds and trailing commas
    "folders": [
      {"path": "web", "name": "  Front end  "},  /* a project itself */
      {"path": ")" + (tmp / "repo/web").string() + R"(", "name": "again"},
      {"path": "./api/"},
      {"path": "../sibling"},
      {"uri": "vscode-remote://ssh/x", "name": "Remote one"},
      {"uri": "vscode-remote://ssh/y"},
      {"name": "Nameless"},
      {},
      {"path": "   ", "name": "blank"},
      {"path": "gone", "name": "Gone"},
      {"path": "notes.txt"},
      {"path": "empty", "name": ""},
    ],
    "settings": {"files.exclude": {"**/.git": true,},},
  })");
  // The workspace path is absolute, so relative folder paths resolve against tmp/repo.
  auto report = import_code_workspace((tmp / "repo/w.code-workspace").string());
  ASSERT_TRUE(report) << report.error().message;
  ASSERT_EQ(report->projects.size(), 3u);
  // The given name is trimmed of surrounding spaces.
  EXPECT_EQ(report->projects[0].name, "Front end");
  // The id comes from the folder name, not from the display name.
  EXPECT_EQ(report->projects[0].id, "web");
  EXPECT_EQ(report->projects[0].path, (tmp / "repo/web").string());  // canonical
  // "./api/" with its trailing slash resolves to the same canonical form.
  EXPECT_EQ(report->projects[1].path, (tmp / "repo/api").string());
  // With no name given, the folder name is used.
  EXPECT_EQ(report->projects[2].name, "sibling");
  EXPECT_FALSE(report->root_is_project);
  // Rows follow the listing order. The name comes from "name" if present (even an empty one), else
  // the uri, else the path, else "(unnamed)". The absolute path to web is a duplicate after
  // canonicalising. A path of only spaces counts as no path. The existing but marker-less "empty"
  // folder gets kNotAProjectReason.
  EXPECT_EQ(rows(report->skipped), (std::vector<Row>{
                                       {"again", "Listed twice"},
                                       {"Remote one", "Remote folder"},
                                       {"vscode-remote://ssh/y", "Remote folder"},
                                       {"Nameless", "No path"},
                                       {"(unnamed)", "No path"},
                                       {"blank", "No path"},
                                       {"Gone", "Folder not found"},
                                       {"notes.txt", "Not a folder"},
                                       {"", std::string(kNotAProjectReason)},
                                   }));
}

TEST(WorkspaceImport, MergesIdsAndPathsAcrossFolders) {
  TempDir tmp;
  write_file(tmp / "one/app/go.mod", "");
  write_file(tmp / "one/lib/go.mod", "");
  write_file(tmp / "one/tool/go.mod", "");
  write_file(tmp / "two/app/go.mod", "");
  write_file(tmp / "three/app/go.mod", "");
  // "one" holds no marker itself and is scanned into app, lib and tool, so its "Not applied" name
  // is not given to any of them.
  write_file(tmp / "w.code-workspace", R"({"folders": [
    {"path": "one", "name": "Not applied"}, {"path": "two"}, {"path": "three"}, {"path": "one/app"}]})");
  auto report = import_code_workspace((tmp / "w.code-workspace").string());
  ASSERT_TRUE(report) << report.error().message;
  std::vector<std::string> ids, names;
  for (const auto& p : report->projects) {
    ids.push_back(p.id);
    names.push_back(p.name);
  }
  // one/app listed again on its own is a different entry but the same project path: dropped.
  EXPECT_EQ(ids, (std::vector<std::string>{"app", "lib", "tool", "app-2", "app-3"}));
  // Ids get "-2" and "-3" in order of appearance to stay unique, while names stay "app".
  EXPECT_EQ(names, (std::vector<std::string>{"app", "lib", "tool", "app", "app"}));
  // The repeated one/app entry is dropped silently, not reported as skipped.
  EXPECT_TRUE(report->skipped.empty());
}

TEST(WorkspaceImport, GradleBuildsAndFileWithoutFolderPart) {
  TempDir tmp;
  // gradle/ holds a settings file, and the only project expected is its subproject a.
  write_file(tmp / "gradle/settings.gradle", "include ':a'");
  write_file(tmp / "gradle/a/build.gradle", "");
  write_file(tmp / "w.code-workspace", R"({"folders": [{"path": "gradle", "name": "G"}, {"path": "."}]})");
  // A relative file path: the base folder is the current directory.
  auto cwd = fs::current_path();
  // The working directory is changed and restored before any ASSERT, so a failing assertion cannot
  // leave the process in tmp.
  fs::current_path(tmp.path());
  auto report = import_code_workspace("w.code-workspace");
  fs::current_path(cwd);
  ASSERT_TRUE(report) << report.error().message;
  ASSERT_EQ(report->projects.size(), 1u);
  EXPECT_EQ(report->projects[0].name, "a");
  // The path is absolute even though the workspace file was given relatively.
  EXPECT_EQ(report->projects[0].path, (tmp / "gradle/a").string());
  // "." scans to gradle/a again, which is dropped as the same path; the entry is not skipped.
  EXPECT_TRUE(report->skipped.empty());
}

TEST(WorkspaceImport, FailsWithTheDocumentedMessages) {
  TempDir tmp;
  auto import = [&](const std::string& name) { return import_code_workspace((tmp / name).string()); };
  // Success maps to "(imported)", so an unexpected success shows up in the compared text.
  auto message = [&](const std::string& name) {
    auto report = import(name);
    return report ? std::string("(imported)") : report.error().message;
  };

  EXPECT_EQ(message("missing.code-workspace"), "Could not read missing.code-workspace: No such file or directory");

  // The JSON is valid but 1,000,015 bytes long, so the size check rejects it before parsing.
  write_file(tmp / "big.code-workspace", "{\"folders\": []}" + std::string(1'000'000, ' '));
  EXPECT_EQ(message("big.code-workspace"), "big.code-workspace is too large to be a workspace file");

  std::string many = "{\"folders\": [";
  // The separator is added before every entry except the first.
  for (int i = 0; i < 101; ++i) many += std::string(i ? "," : "") + "{\"path\": \"x\"}";
  write_file(tmp / "many.code-workspace", many + "]}");
  EXPECT_EQ(message("many.code-workspace"), "many.code-workspace lists 101 folders; Orlesk imports up to 100");

  write_file(tmp / "bad.code-workspace", "{\n  // c\n  \"folders\": [\n    {\"path\": \"a\"} {\"path\": \"b\"}\n  ]\n}");
  auto bad = message("bad.code-workspace");
  // rfind with position 0 is a starts-with check; the rest of the parser's wording is not fixed.
  EXPECT_EQ(bad.rfind("Could not read bad.code-workspace: line 4: ", 0), 0u) << bad;

  // The path holds a byte that is not valid UTF-8.
  write_file(tmp / "utf.code-workspace", "{\"folders\": [{\"path\": \"\xFF\"}]}");
  EXPECT_EQ(message("utf.code-workspace"), "Could not read utf.code-workspace: stream did not contain valid UTF-8");

  fs::create_directories(tmp / "dir.code-workspace");
  EXPECT_EQ(message("dir.code-workspace"), "Could not read dir.code-workspace: Is a directory");

  // A named pipe is rejected by its type.
  ASSERT_EQ(::mkfifo((tmp / "pipe.code-workspace").c_str(), 0600), 0);
  EXPECT_EQ(message("pipe.code-workspace"), "Could not read pipe.code-workspace: not a regular file");

  // Exactly 100 folders is allowed.
  std::string hundred = "{\"folders\": [";
  // Every uri entry is a remote folder, so all 100 are skipped without failing the import.
  for (int i = 0; i < 100; ++i) hundred += std::string(i ? "," : "") + "{\"uri\": \"u\"}";
  write_file(tmp / "ok.code-workspace", hundred + "]}");
  auto ok = import("ok.code-workspace");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->skipped.size(), 100u);
}

}  // namespace
}  // namespace orlesk::discovery
