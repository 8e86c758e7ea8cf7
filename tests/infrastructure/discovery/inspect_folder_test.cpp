// Project inspection on real folders: kinds, wrapper levels, documents, Storybook, API rules.
#include "infrastructure/discovery/inspect_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "testing/fixtures.hpp"

namespace orlesk::discovery {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Files (or, for names ending in "/", folders) relative to one project folder.
using Layout = std::map<std::string, std::string>;

// Entries are created in the map's sorted key order. A key ending in "/" becomes a folder, with
// any missing parents. Every other key becomes a file holding its text, so a test can put a folder
// where a marker file's name is expected.
void make(const fs::path& base, const Layout& layout) {
  for (const auto& [name, text] : layout) {
    // name.back() needs a non-empty key, and every layout in this file has one.
    if (name.back() == '/') fs::create_directories(base / name);
    else write_file(base / name, text);
  }
}

// The project folder lies three levels below the temp folder, so wrapper searches stay inside.
struct Sandbox {
  // tmp is declared before project, so it is built first; project's initialiser reads tmp and
  // would otherwise use an unbuilt member.
  TempDir tmp;
  // The parents at levels 1, 2 and 3 are l1, l2 and l3, so a wrapper written at any level the
  // search reaches still lies inside tmp.
  fs::path project = tmp / "l3/l2/l1/proj";
  // The folder exists even when a test writes nothing into it, so inspect_folder always sees a
  // real, possibly empty, folder.
  Sandbox() { fs::create_directories(project); }
  std::optional<Project> inspect() { return inspect_folder(project.string()); }
};

struct KindCase {
  const char* what;
  Layout layout;
  // An empty optional means inspect_folder must return no project at all.
  std::optional<ProjectType> type;  // nothing: not a project
  // Not checked when type is empty, because the test returns before comparing commands.
  std::string command;
};

// Parameterised over the KindCase table instantiated below.
class InspectKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(InspectKind, DecidesTypeAndCommand) {
  Sandbox box;
  make(box.project, GetParam().layout);
  auto project = box.inspect();
  // Presence is compared first, so the *GetParam().type below is reached only when both sides hold
  // a value.
  ASSERT_EQ(project.has_value(), GetParam().type.has_value()) << GetParam().what;
  if (!project) return;
  // Comparing project_type_name strings instead of enum values gives readable text in a failure
  // message.
  EXPECT_EQ(project_type_name(project->project_type), project_type_name(*GetParam().type)) << GetParam().what;
  EXPECT_EQ(project->default_command, GetParam().command) << GetParam().what;
}

// Maven build text with the spring-boot-starter-web artifact. The cases expect it to mark a Spring
// Boot project.
const char* kSpringPom = "<project><dependency><artifactId>spring-boot-starter-web</artifactId></dependency></project>";

// Precedence shown by the rows: angular.json wins over package.json, and Maven or Gradle wins over
// Node. The Spring marker is matched case-sensitively. A folder named build.gradle is no build
// file, yet a folder named Cargo.toml still marks Rust. For Node, unparsable JSON gives "npm run
// dev", a start:dev script is used when dev is absent, a pnpm lock switches to pnpm, and a yarn
// lock with only a start script gives "yarn start". Angular keeps "npm start" whatever lock file
// sits beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectKind,
    ::testing::Values(
        KindCase{"angular beats package.json", {{"angular.json", "{}"}, {"package.json", "{}"}}, ProjectType::kAngular,
                 "npm start"},
        KindCase{"flutter", {{"pubspec.yaml", "name: x"}}, ProjectType::kFlutter, "flutter run"},
        KindCase{"gradle java", {{"build.gradle", "apply plugin: 'java'"}}, ProjectType::kJava, "gradle run"},
        KindCase{"gradle spring", {{"build.gradle.kts", "id(\"org.springframework.boot\")"}}, ProjectType::kSpringBoot,
                 "gradle bootRun"},
        KindCase{"settings.gradle only", {{"settings.gradle", "rootProject.name='x'"}}, ProjectType::kJava,
                 "gradle run"},
        KindCase{"maven spring with a wrapper beside", {{"pom.xml", kSpringPom}, {"mvnw", "#!/bin/sh"}},
                 ProjectType::kSpringBoot, "./mvnw spring-boot:run"},
        KindCase{"maven java beats package.json", {{"pom.xml", "<project/>"}, {"package.json", "{}"}},
                 ProjectType::kJava, "mvn compile exec:java"},
        KindCase{"spring marker is case-sensitive", {{"pom.xml", "ORG.SPRINGFRAMEWORK.BOOT"}}, ProjectType::kJava,
                 "mvn compile exec:java"},
        KindCase{"a build.gradle folder is not a build file", {{"build.gradle/", ""}, {"package.json", "{}"}},
                 ProjectType::kNode, "npm run dev"},
        KindCase{"a Cargo.toml folder counts", {{"Cargo.toml/", ""}}, ProjectType::kRust, "cargo run"},
        KindCase{"go", {{"go.mod", "module x"}}, ProjectType::kGo, "go run ."},
        KindCase{"node", {{"package.json", "not json"}}, ProjectType::kNode, "npm run dev"},
        KindCase{"nest scripts without dev",
                 {{"package.json", R"({"scripts": {"start": "nest start", "start:dev": "nest start --watch"}})"}},
                 ProjectType::kNode, "npm run start:dev"},
        KindCase{"pnpm lock", {{"package.json", R"({"scripts": {"dev": "vite"}})"}, {"pnpm-lock.yaml", ""}},
                 ProjectType::kNode, "pnpm run dev"},
        KindCase{"yarn lock, start only", {{"package.json", R"({"scripts": {"start": "node ."}})"}, {"yarn.lock", ""}},
                 ProjectType::kNode, "yarn start"},
        KindCase{"angular keeps npm start", {{"angular.json", "{}"}, {"yarn.lock", ""}}, ProjectType::kAngular,
                 "npm start"},
        KindCase{"nothing", {{"README.md", "# x"}, {"src/", ""}}, std::nullopt, ""}));

// Each level adds one "../" to the wrapper path in the expected command. For example, level 2 puts
// gradlew in l2 and expects "../../gradlew run".
TEST(InspectWrapper, SearchesUpToThreeLevels) {
  // Level 0 is the project folder itself; -1 means no wrapper anywhere.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "./gradlew run"}, {1, "../gradlew run"}, {2, "../../gradlew run"}, {3, "../../../gradlew run"},
      {-1, "gradle run"}};
  for (const auto& [level, command] : cases) {
    // A fresh Sandbox per case, so a wrapper written for one level cannot be found by a later
    // case.
    Sandbox box;
    // An empty build.gradle still makes a Java project, so the dereference of inspect() below has
    // a value.
    write_file(box.project / "build.gradle", "");
    if (level >= 0) {
      fs::path where = box.project;
      // Climbing level parents from tmp/l3/l2/l1/proj: level 3 ends at tmp/l3, the farthest folder
      // the search covers.
      for (int i = 0; i < level; ++i) where = where.parent_path();
      write_file(where / "gradlew", "#!/bin/sh");
    }
    EXPECT_EQ(box.inspect()->default_command, command) << "level " << level;
  }
}

TEST(InspectWrapper, TakesTheNearestFileAndPassesOverFolders) {
  Sandbox box;
  write_file(box.project / "pom.xml", kSpringPom);
  // The nearest mvnw (one level up) is a folder and must be skipped.
  fs::create_directories(box.project.parent_path() / "mvnw");  // a folder, not a wrapper
  // The first real file going upward, two levels up, gives the "../../mvnw" prefix.
  write_file(box.project.parent_path().parent_path() / "mvnw", "");
  // A farther file at three levels shows that the search stops at the nearest hit.
  write_file(box.project.parent_path().parent_path().parent_path() / "mvnw", "");
  // spring-boot:run follows from kSpringPom; the wrapper only replaces "mvn".
  EXPECT_EQ(box.inspect()->default_command, "../../mvnw spring-boot:run");
}

TEST(InspectWrapper, WalksThePathAsWrittenNotResolved) {
  // Reached through a link, the project's parents are those of the link's path.
  Sandbox box;
  write_file(box.project / "build.gradle", "");
  write_file(box.project.parent_path() / "gradlew", "");
  // tmp/alias points at the project folder, but the alias's own parent is tmp, where no gradlew
  // was written.
  fs::create_directory_symlink(box.project, box.tmp / "alias");
  // Through the real path, the parent l1 holds gradlew.
  EXPECT_EQ(inspect_folder(box.project.string())->default_command, "../gradlew run");
  // Through the alias, parents come from the path text, not the resolved target, so l1's wrapper
  // is not found.
  EXPECT_EQ(inspect_folder((box.tmp / "alias").string())->default_command, "gradle run");
}

TEST(InspectWrapper, InheritedBuildTextMakesAGradleSpringProject) {
  Sandbox box;
  write_file(box.project / "package.json", "{}");
  // The second argument supplies build text from outside the folder. With the Spring Boot plugin
  // in it, a folder whose only marker is package.json becomes Spring Boot, and no wrapper exists,
  // so the command is plain "gradle bootRun".
  auto project = inspect_folder(box.project.string(), std::string("plugins { id 'org.springframework.boot' }"));
  EXPECT_EQ(project->project_type, ProjectType::kSpringBoot);
  EXPECT_EQ(project->default_command, "gradle bootRun");
}

TEST(InspectRecord, NamesPathAndStatus) {
  Sandbox box;
  write_file(box.project / "go.mod", "");
  // The trailing slash checks that the id and name still come from the last real path component.
  auto given = box.project.string() + "/";
  auto project = inspect_folder(given);
  ASSERT_TRUE(project);
  // Both the id and the name are "proj", taken from the folder name.
  EXPECT_EQ(project->id, "proj");
  EXPECT_EQ(project->name, "proj");
  EXPECT_EQ(project->path, given);  // as given, not normalised
  EXPECT_EQ(project->status, ProjectStatus::kStopped);
  EXPECT_FALSE(project->git_branch);  // not in a repository
  // A path ending in ".." yields no project.
  EXPECT_FALSE(inspect_folder((box.project / "..").string()));
  // The filesystem root yields no project.
  EXPECT_FALSE(inspect_folder("/"));
  // A path ending in a byte that is not valid UTF-8 yields no project rather than an error.
  EXPECT_FALSE(inspect_folder(box.project.string() + "/\xFF"));
}

TEST(InspectDocuments, FindsDocumentsIgnoringCase) {
  Sandbox box;
  // readme.MD and History.md are found despite their case, and History counts as a changelog. Both
  // docs/openapi.yml and api/Swagger.JSON exist so that the folder order decides.
  make(box.project, {{"package.json", "{}"}, {"readme.MD", "x"}, {"History.md", "x"}, {"api/Swagger.JSON", "{}"},
                     {"docs/openapi.yml", "x"}});
  auto docs = box.inspect()->docs;
  EXPECT_TRUE(docs.readme);
  EXPECT_TRUE(docs.changelog);
  EXPECT_EQ(docs.openapi_file, "docs/openapi.yml");  // docs/ is searched before api/

  Sandbox other;
  // README is a folder, and the top-level swagger.json is a folder too, so neither counts; only
  // api/Swagger.JSON remains.
  make(other.project, {{"package.json", "{}"}, {"README/", ""}, {"api/Swagger.JSON", "{}"}, {"swagger.json/", ""}});
  docs = other.inspect()->docs;
  EXPECT_FALSE(docs.readme);  // a folder named README is not a document
  EXPECT_FALSE(docs.changelog);
  // The reported file keeps its on-disk case, not the candidate's spelling.
  EXPECT_EQ(docs.openapi_file, "api/Swagger.JSON");
}

TEST(InspectDocuments, AnEarlierCandidateWinsOverALaterExactName) {
  Sandbox box;
  // Both files sit in the project folder. OPENAPI.JSON matches an earlier candidate (openapi.json,
  // ignoring case), so it beats Swagger.yaml.
  make(box.project, {{"package.json", "{}"}, {"Swagger.yaml", "x"}, {"OPENAPI.JSON", "x"}});
  EXPECT_EQ(box.inspect()->docs.openapi_file, "OPENAPI.JSON");
}

struct StorybookCase {
  const char* what;
  Layout layout;
  // When this is empty, the storybook flag is expected false and no port is expected either.
  std::optional<std::string> command;  // nothing: no Storybook
  std::optional<std::uint16_t> port;
};

class InspectStorybook : public ::testing::TestWithParam<StorybookCase> {};

TEST_P(InspectStorybook, FindsScriptOrFolder) {
  Sandbox box;
  make(box.project, GetParam().layout);
  // Every layout below holds a project marker, so inspect() has a value here.
  auto docs = box.inspect()->docs;
  // The storybook flag must agree with whether a command is expected.
  EXPECT_EQ(docs.storybook, GetParam().command.has_value()) << GetParam().what;
  EXPECT_EQ(docs.storybook_command, GetParam().command) << GetParam().what;
  EXPECT_EQ(docs.storybook_port, GetParam().port) << GetParam().what;
}

// A matching script is run through the lock file's tool (pnpm before yarn before npm). Its port is
// read from "-p N" or "--port=N", with 6006 otherwise. The first match in file order wins, so
// z:storybook beats a:storybook. build-storybook alone does not count. A .storybook folder without
// a usable script gives a "storybook dev --port 6006" command through pnpm exec or npx. A
// .storybook file does not count. A script name with shell characters is single-quoted.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectStorybook,
    ::testing::Values(
        StorybookCase{"yarn script with -p",
                      {{"package.json", R"({"scripts": {"storybook": "storybook dev -p 6007"}})"}, {"yarn.lock", ""}},
                      "yarn run storybook", 6007},
        StorybookCase{"folder with pnpm",
                      {{"package.json", R"({"scripts": {"dev": "vite"}})"}, {".storybook/", ""}, {"pnpm-lock.yaml", ""}},
                      "pnpm exec storybook dev --port 6006", 6006},
        StorybookCase{"folder without package.json", {{"go.mod", ""}, {".storybook/", ""}},
                      "npx storybook dev --port 6006", 6006},
        StorybookCase{"a .storybook file is not a setup", {{"package.json", "{}"}, {".storybook", ""}}, std::nullopt,
                      std::nullopt},
        StorybookCase{"build-storybook alone does not count",
                      {{"package.json", R"({"scripts": {"build-storybook": "storybook build"}})"}}, std::nullopt,
                      std::nullopt},
        StorybookCase{"first matching script in file order, default port",
                      {{"package.json", R"({"scripts": {"z:storybook": "sb", "a:storybook": "sb -p 1"}})"}},
                      "npm run z:storybook", 6006},
        StorybookCase{"pnpm beats yarn",
                      {{"package.json", R"({"scripts": {"storybook:dev": "x --port=7000"}})"},
                       {"pnpm-lock.yaml", ""},
                       {"yarn.lock", ""}},
                      "pnpm run storybook:dev", 7000},
        StorybookCase{"a script name a shell would read is quoted",
                      {{"package.json", R"({"scripts": {"storybook;touch pwned": "x"}})"}},
                      "npm run 'storybook;touch pwned'", 6006},
        StorybookCase{"malformed package.json falls back to the folder",
                      {{"package.json", R"({"scripts": {"storybook": "x")"}, {".storybook/", ""}},
                      "npx storybook dev --port 6006", 6006}));

struct ApiCase {
  const char* what;
  Layout layout;
  // The expected documentation path on the API server, or empty when no API rule matches.
  std::optional<std::string> swagger_path;
  // The expected API port, or empty when none is found or the rule that matched stops looking.
  std::optional<std::uint16_t> api_port;
};

class InspectApi : public ::testing::TestWithParam<ApiCase> {};

TEST_P(InspectApi, FindsPathAndPort) {
  Sandbox box;
  make(box.project, GetParam().layout);
  // Every layout below holds a project marker, so inspect() has a value here.
  auto docs = box.inspect()->docs;
  EXPECT_EQ(docs.swagger_path, GetParam().swagger_path) << GetParam().what;
  EXPECT_EQ(docs.api_port, GetParam().api_port) << GetParam().what;
}

// Node dependencies pick the path: @nestjs/swagger gives /api, swagger-ui-express /api-docs, tsoa
// /docs and @fastify/swagger /documentation. The port comes from a "--port=" script, not the
// storybook script's -p. In .env, the first PORT line decides, with CRLF, spaces and "+"
// tolerated, and "abc" gives no port. A matched Node rule stops Java markers and
// application.properties being read. springdoc (any case) and springfox come from build files or
// config files. A property "${PORT}" is passed over, an unindented YAML line ends the server
// block, and application.properties is read before YAML.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectApi,
    ::testing::Values(
        ApiCase{"nest with a script port",
                {{"package.json",
                  R"({"scripts": {"storybook": "sb -p 6006", "start": "nest start --port=3001"},
                      "dependencies": {"@nestjs/swagger": "1"}})"}},
                "/api", 3001},
        ApiCase{"express with .env",
                {{"package.json", R"({"devDependencies": {"swagger-ui-express": "1"}})"},
                 {".env", "# x\r\n  PORT = 1\r\n PORT= +4000 \r\n"}},
                "/api-docs", 4000},
        ApiCase{"first PORT line decides", {{"package.json", R"({"dependencies": {"tsoa": "1"}})"},
                                             {".env", "PORT=abc\nPORT=4000\n"}},
                "/docs", std::nullopt},
        ApiCase{"node rule ends the step", {{"package.json", R"({"dependencies": {"@fastify/swagger": "1"}})"},
                                             {"pom.xml", "springdoc"},
                                             {"application.properties", "server.port=1"}},
                "/documentation", std::nullopt},
        ApiCase{"springdoc with a spaced property", {{"pom.xml", "<artifactId>SpringDoc-openapi</artifactId>"},
                                                      {"src/main/resources/application.properties",
                                                       "server.port=${PORT}\nserver.port = 8081\n"}},
                "/swagger-ui/index.html", 8081},
        ApiCase{"springfox with YAML", {{"build.gradle", "io.springfox:springfox-boot-starter"},
                                         {"src/main/resources/application.yml", "server:\n  port: 9090\n"}},
                "/swagger-ui.html", 9090},
        ApiCase{"YAML block ended by an unindented line",
                {{"build.gradle", "springdoc"}, {"application.yml", "server:\nspring:\n  port: 9090\n"},
                 {"application.yaml", "server:\n  port: 9191\n"}},
                "/swagger-ui/index.html", 9191},
        ApiCase{"properties before YAML",
                {{"pom.xml", "springdoc"}, {"application.properties", "server.port=1111"},
                 {"src/main/resources/application.yml", "server:\n  port: 2222\n"}},
                "/swagger-ui/index.html", 1111},
        ApiCase{"marker in a configuration file, no port",
                {{"pom.xml", "<project/>"}, {"application.yaml", "springdoc:\n  api-docs: true\n"}},
                "/swagger-ui/index.html", std::nullopt},
        ApiCase{"nothing", {{"package.json", R"({"dependencies": {"express": "1"}})"}}, std::nullopt,
                std::nullopt}));

TEST(InspectLimits, CapsAndSkipsFollowTheReaders) {
  // A build file above 1,000,000 bytes reads as empty text, and the next name is not tried.
  Sandbox big;
  // One byte over the cap: this file reads as empty, and build.gradle is not tried, so the Spring
  // marker there goes unseen and the project stays Java.
  write_file(big.project / "build.gradle.kts", std::string(1'000'001, ' '));
  write_file(big.project / "build.gradle", "org.springframework.boot");
  EXPECT_EQ(big.inspect()->project_type, ProjectType::kJava);

  // Exactly 1,000,000 bytes is still read.
  Sandbox edge;
  // 999,976 spaces plus the 24-character marker make exactly 1,000,000 bytes, with the marker
  // ending on the last byte.
  write_file(edge.project / "build.gradle.kts", std::string(1'000'000 - 24, ' ') + "org.springframework.boot");
  EXPECT_EQ(edge.inspect()->project_type, ProjectType::kSpringBoot);

  // A build file that is not UTF-8 is passed over for the next one.
  Sandbox bad;
  // Two bytes that are not valid UTF-8.
  write_file(bad.project / "build.gradle.kts", "\xFF\xFE");
  // Reached only because the file above was passed over. "spring-boot-starter" is enough to mark
  // Spring Boot.
  write_file(bad.project / "build.gradle", "spring-boot-starter");
  EXPECT_EQ(bad.inspect()->project_type, ProjectType::kSpringBoot);

  // Markers beyond the first 400,000 bytes of a capped text are not seen.
  Sandbox late;
  // package.json without API dependencies matches no Node rule, so the Java marker in pom.xml is
  // the one looked for.
  write_file(late.project / "package.json", "{}");
  write_file(late.project / ".storybook/main.js", "");
  // The marker starts at byte 400,000, just past the first 400,000 bytes that are scanned.
  write_file(late.project / "pom.xml", std::string(400'000, ' ') + "springdoc");
  EXPECT_EQ(late.inspect()->docs.swagger_path, std::nullopt);
}

TEST(InspectLimits, PipesNeverBlockTheInspection) {
  Sandbox box;
  // A named pipe in place of each of the three files the inspection may read.
  ASSERT_EQ(::mkfifo((box.project / "package.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((box.project / "build.gradle").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((box.project / ".env").c_str(), 0600), 0);
  auto project = box.inspect();  // would wait for a writer forever if a pipe were opened
  ASSERT_TRUE(project);
  EXPECT_EQ(project->project_type, ProjectType::kNode);  // a marker of any kind; not a Gradle build file
  // The package.json pipe is never read, and no .storybook folder exists, so no Storybook is
  // found.
  EXPECT_FALSE(project->docs.storybook);
}

TEST(InspectLimits, ADeeplyNestedPackageJsonCountsAsMalformed) {
  // Parsing this would exhaust the stack; the inspection must survive it.
  Sandbox box;
  // 150,000 nested arrays follow a valid storybook script.
  write_file(box.project / "package.json",
             R"({"scripts": {"storybook": "storybook dev -p 6007"}, "x": )" + std::string(150'000, '[') +
                 std::string(150'000, ']') + R"(, "y": 1})");
  auto project = box.inspect();
  ASSERT_TRUE(project);
  EXPECT_EQ(project->project_type, ProjectType::kNode);
  // The whole file counts as malformed, so even the storybook script before the nesting is
  // ignored, while package.json's presence still makes the project Node.
  EXPECT_FALSE(project->docs.storybook);
}

}  // namespace
}  // namespace orlesk::discovery
