// Listing, setting and deleting environment variables on real project folders: results,
// checks in their order, and that a refused edit never touches the disk.
#include <gtest/gtest.h>

#include "adapters/commands/results.hpp"
#include "infrastructure/env_files/project_env.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::env_files {
namespace {

namespace fs = std::filesystem;
using orlesk::testing::read_file;
using orlesk::testing::TempDir;
using orlesk::testing::write_file;

class ProjectEnvTest : public ::testing::Test {
 protected:
  // root must stay declared before project: project's initializer uses it, and members are built
  // in declaration order.
  TempDir root;
  // A folder of its own, so that "../x" stays inside the test's temporary folder.
  fs::path project = [this] {
    fs::create_directory(root / "project");
    return root / "project";
  }();

  // The type a Project reports by `name`, as the command adapter reads it.
  static ProjectType type(const char* name) { return project_type_from_name(name).value(); }

  // Each helper takes the project type by the name a Project reports, so an unknown name fails at
  // value() before the call is made.
  Result<std::vector<EnvFile>> list(const char* type_name) { return list_project_env(project, type(type_name)); }
  Result<EnvFile> save(const char* type_name, const std::string& file, const std::string& key,
                       const std::string& value) {
    return save_project_env({project, type(type_name), file, key, value});
  }
  Result<EnvFile> remove(const char* type_name, const std::string& file, const std::string& key) {
    // Delete takes the same request shape as save; the value field is empty here.
    return delete_project_env({project, type(type_name), file, key, ""});
  }
};

// ASSERT_FALSE returns from this helper only, skipping error() on an ok result, and the calling
// test carries on with its next case.
void expect_error(const Result<EnvFile>& result, const std::string& message, const std::string& what) {
  ASSERT_FALSE(result.ok()) << what;
  EXPECT_EQ(result.error().message, message) << what;
}

TEST_F(ProjectEnvTest, SaveCreatesTheFileAndAnswersIt) {
  auto saved = save("Node", ".env", "API_URL", "http://x");
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  // A new dotenv file holds one "KEY=value" line ending in a newline, with the value unquoted.
  EXPECT_EQ(read_file(project / ".env"), "API_URL=http://x\n");
  EXPECT_EQ(commands::to_json(*saved).dump(),
            R"({"path":".env","format":"dotenv","label":".env","variables":[{"key":"API_URL","value":"http://x"}]})");
}

TEST_F(ProjectEnvTest, SaveIntoAMissingAngularFolderStartsFromTheTemplate) {
  auto saved = save("Angular", "src/environments/environment.qa.ts", "apiUrl", "x");
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  // The file and its missing folders are created from a template with the one key written in.
  EXPECT_EQ(read_file(project / "src/environments/environment.qa.ts"),
            "export const environment = {\n  apiUrl: 'x',\n};\n");
  // The label comes from the part between "environment." and ".ts": "qa" gives "QA", while "dev"
  // gives "Dev" and plain environment.ts gives "Production" in later tests.
  EXPECT_EQ(saved->label, "QA");
  EXPECT_EQ(saved->format, env_rules::EnvFormat::kAngular);
}

// Classification, then line breaks, then the key: the first failure wins,
// and none of them writes anything.
TEST_F(ProjectEnvTest, SaveChecksInOrderAndWritesNothing) {
  // The CRLF ending lets the final check prove the file is untouched byte for byte, line ending
  // included.
  write_file(project / ".env", "A=1\r\n");
  struct Case {
    const char* type;
    const char* file;
    const char* key;
    std::string value;
    const char* message;
  };
  const Case cases[] = {
      {"Node", "../x", "1bad", "a\nb", "This file is not an environment file for the project"},
      {"Node", "/etc/x", "A", "v", "This file is not an environment file for the project"},
      {"Node", "src/.env", "A", "v", "This file is not an environment file for the project"},
      {"Node", ".env", "1bad", "a\nb", "Value cannot contain line breaks"},
      {"Node", ".env", "A", "a\rb", "Value cannot contain line breaks"},
      {"Node", ".env", "A", std::string("a\0b", 3), "Value cannot contain line breaks"},
      {"Node", ".env", "my-key", "v", "Invalid variable name"},
      {"Node", ".env", "", "v", "Invalid variable name"},
  };
  for (const auto& c : cases) {
    expect_error(save(c.type, c.file, c.key, c.value), c.message, std::string(c.type) + " " + c.file + " " + c.key);
  }
  EXPECT_EQ(read_file(project / ".env"), "A=1\r\n");
  // "../x" would resolve to root/x; it must not exist.
  EXPECT_FALSE(fs::exists(root / "x"));
}

TEST_F(ProjectEnvTest, SaveOverAFolderAnswersThePathAndTheSystemsText) {
  fs::create_directories(project / ".env/inner");
  // The message names the canonical project path with the given file appended, then the system's
  // text for writing over a directory.
  expect_error(save("Node", ".env", "A", "1"), (fs::canonical(project) / ".env").string() + ": Is a directory", "folder");
  EXPECT_TRUE(fs::is_directory(project / ".env/inner"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(project)) names.push_back(entry.path().filename().string());
  // Only ".env" remains in the project folder: the failed write leaves no other file beside it.
  EXPECT_EQ(names, std::vector<std::string>{".env"});
}

TEST_F(ProjectEnvTest, KeyRulesByFormat) {
  // Properties and YAML keys allow dots and hyphens but no leading digit or hyphen, no trailing
  // dot and no empty segment; dotenv refuses both dots and hyphens; Angular refuses "$"; JSON
  // takes any key that is not empty and has no line break.
  const std::tuple<const char*, const char*, const char*, bool> cases[] = {
      {"SpringBoot", "src/main/resources/application.properties", "my-key", true},
      {"SpringBoot", "src/main/resources/application.properties", "server.port", true},
      {"SpringBoot", "src/main/resources/application.properties", "a.", false},
      {"SpringBoot", "src/main/resources/application.properties", "a..b", false},
      {"SpringBoot", "src/main/resources/application.properties", "1a", false},
      {"SpringBoot", "src/main/resources/application.properties", "-a", false},
      {"SpringBoot", "src/main/resources/application.yml", "_a-b.c9", true},
      {"SpringBoot", "src/main/resources/application.yml", "a b", false},
      {"Node", ".env", "my-key", false},
      {"Node", ".env", "A.B", false},
      {"Angular", "src/environments/environment.ts", "api$", false},
      {"Angular", "src/environments/environment.ts", "_api1", true},
      {"Flutter", "env.json", "any key: ☃", true},
      {"Flutter", "env.json", "", false},
      {"Flutter", "env.json", "a\nb", false},
  };
  for (const auto& [type, file, key, accepted] : cases) {
    // Accepted saves also write, so later cases for the same file add to what earlier ones left
    // there.
    auto saved = save(type, file, key, "v");
    if (accepted) {
      EXPECT_TRUE(saved.ok()) << key << ": " << saved.error().message;
    } else {
      expect_error(saved, "Invalid variable name", key);
    }
  }
}

TEST_F(ProjectEnvTest, KebabCasePropertiesAreListedChangedInPlaceAndRemoved) {
  const fs::path file = project / "src/main/resources/application.properties";
  // The comment line lets the later checks prove edits keep it in place.
  write_file(file, "server.port=8080\nspring.jpa.open-in-view=false\n# keep\nserver.servlet.context-path=/api\n");
  auto listed = list("SpringBoot");
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].variables, (env_text::EnvVariables{{"server.port", "8080"},
                                                            {"spring.jpa.open-in-view", "false"},
                                                            {"server.servlet.context-path", "/api"}}));

  auto saved = save("SpringBoot", "src/main/resources/application.properties", "spring.jpa.open-in-view", "true");
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  // Only the changed value moves; order and the comment line stay as they were.
  EXPECT_EQ(read_file(file), "server.port=8080\nspring.jpa.open-in-view=true\n# keep\nserver.servlet.context-path=/api\n");
  ASSERT_TRUE(save("SpringBoot", "src/main/resources/application.properties", "my-key", "v").ok());
  auto removed = remove("SpringBoot", "src/main/resources/application.properties", "server.servlet.context-path");
  ASSERT_TRUE(removed.ok()) << removed.error().message;
  EXPECT_EQ(removed->variables, (env_text::EnvVariables{{"server.port", "8080"},
                                                        {"spring.jpa.open-in-view", "true"},
                                                        {"my-key", "v"}}));
  // The new key was appended at the end and the removed line dropped, so "my-key=v" now follows
  // the comment.
  EXPECT_EQ(read_file(file), "server.port=8080\nspring.jpa.open-in-view=true\n# keep\nmy-key=v\n");
}

TEST_F(ProjectEnvTest, DeleteCases) {
  // Deleting from a file that does not exist gives "Variable not found", not a file error.
  expect_error(remove("Node", ".env", "A"), "Variable not found", "missing file");
  write_file(project / ".env", "A=1\nB=2\n");
  expect_error(remove("Node", ".env", "C"), "Variable not found", "absent key");
  // The path is checked on delete too.
  expect_error(remove("Node", "../.env", "A"), "This file is not an environment file for the project", "../");
  auto removed = remove("Node", ".env", "A");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(read_file(project / ".env"), "B=2\n");
  EXPECT_EQ(removed->variables, (env_text::EnvVariables{{"B", "2"}}));

  // No naming rule on delete: a key the save rule refuses is just not found.
  write_file(project / "src/main/resources/application.properties", "my-key=1\n");
  // "my key" would be an invalid name on save, but delete only looks it up, and it is absent.
  expect_error(remove("SpringBoot", "src/main/resources/application.properties", "my key"), "Variable not found", "key");
}

TEST_F(ProjectEnvTest, UnparsableFilesAreListedWithTheirErrorAndNeverWritten) {
  const std::string ts = "// no object here\n";
  write_file(project / "src/environments/environment.ts", ts);
  write_file(project / ".env", "A=1\n");
  auto listed = list("Angular");
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  // An Angular project lists its root ".env" too, and ".env" sorts before "src/...".
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(commands::to_json((*listed)[0]).dump(),
            R"({"path":".env","format":"dotenv","label":".env","variables":[{"key":"A","value":"1"}]})");
  EXPECT_EQ(commands::to_json((*listed)[1]).dump(),
            R"({"path":"src/environments/environment.ts","format":"angular","label":"Production","variables":[],"error":"No environment object"})");

  expect_error(save("Angular", "src/environments/environment.ts", "apiUrl", "x"), "No environment object", "save");
  expect_error(remove("Angular", "src/environments/environment.ts", "apiUrl"), "No environment object", "delete");
  // Both refused edits leave the file byte for byte as written.
  EXPECT_EQ(read_file(project / "src/environments/environment.ts"), ts);
}

// A name that is not valid UTF-8 is listed under its repaired name, which names no file: the
// entry comes without variables and without an error, even for a format where empty text
// does not parse.
TEST_F(ProjectEnvTest, ListedFileThatCannotBeFoundAgainHasNoError) {
  // The lone 0xFF byte makes the file name invalid UTF-8.
  write_file(project / "src/environments/environment.\xFF.ts", "export const environment = { a: 1 };\n");
  auto listed = list("Angular");
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  ASSERT_EQ(listed->size(), 1u);
  // The file holds "a: 1", yet no variables come back, because the repaired path names no file
  // that can be read.
  EXPECT_EQ(commands::to_json((*listed)[0]).dump(),
            "{\"path\":\"src/environments/environment.\uFFFD.ts\",\"format\":\"angular\",\"label\":\"\uFFFD\","
            "\"variables\":[]}");
}

TEST_F(ProjectEnvTest, ListingOfAProjectWithoutEnvironmentFiles) {
  auto listed = list("Go");
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed->empty());
}

TEST_F(ProjectEnvTest, InvalidUtf8IsShownAndWrittenBackAsReplacementCharacters) {
  // 0xE9 on its own is not valid UTF-8.
  write_file(project / ".env", "A=caf\xE9\n");
  auto listed = list("Node");
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ((*listed)[0].variables, (env_text::EnvVariables{{"A", "caf\uFFFD"}}));
  ASSERT_TRUE(save("Node", ".env", "B", "2").ok());
  // Saving B rewrites line A with the replacement character's three bytes; the original 0xE9 byte
  // is gone.
  EXPECT_EQ(read_file(project / ".env"), "A=caf\uFFFD\nB=2\n");
}

// The value of the reported unescaping fault, through the whole save in each line format.
TEST_F(ProjectEnvTest, WindowsPathsReadBackExactly) {
  // A raw string: the value holds a backslash followed by 'n', which must come back as those two
  // characters in every format, not as a line break.
  const std::string value = R"(C:\new folder\n1)";
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Node", ".env", "DIR"},
      {"SpringBoot", "src/main/resources/application.properties", "app.dir"},
      {"SpringBoot", "src/main/resources/application-dev.yml", "app.dir"},
      {"Angular", "src/environments/environment.ts", "dir"},
  };
  for (const auto& [type, file, key] : cases) {
    ASSERT_TRUE(save(type, file, key, value).ok()) << file;
    auto listed = list(type);
    ASSERT_TRUE(listed.ok());
    bool seen = false;
    for (const auto& f : *listed) {
      // seen is set from the one listed file whose path matches; the other files in the listing
      // leave it alone.
      if (f.path == file) seen = f.variables == env_text::EnvVariables{{key, value}};
    }
    EXPECT_TRUE(seen) << file;
  }
}

TEST_F(ProjectEnvTest, PathIsAnsweredAsGiven) {
  // The request uses backslash separators; the file is written under the forward-slash path, while
  // the answer echoes the path as given.
  auto saved = save("SpringBoot", "src\\main\\resources\\application-dev.properties", "a", "1");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->path, "src\\main\\resources\\application-dev.properties");
  EXPECT_EQ(saved->label, "Dev");
  EXPECT_EQ(read_file(project / "src/main/resources/application-dev.properties"), "a=1\n");
}

}  // namespace
}  // namespace orlesk::env_files
