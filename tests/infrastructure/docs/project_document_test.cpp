// read_project_doc on real folders: lookup by kind, confinement to the project, the size cut.
#include <gtest/gtest.h>

#include <filesystem>

#include "infrastructure/docs/project_document.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::docs {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(ReadProjectDoc, FindsDocumentsByKindIgnoringNameCase) {
  TempDir dir;
  write_file(dir / "readme.MD", "hello readme");
  // HISTORY.md counts as a changelog, found regardless of case.
  write_file(dir / "HISTORY.md", "history");
  auto readme = read_project_doc(dir.path(), "readme");
  ASSERT_TRUE(readme.ok()) << readme.error().message;
  EXPECT_EQ(*readme, "hello readme");
  auto changelog = read_project_doc(dir.path(), "changelog");
  ASSERT_TRUE(changelog.ok()) << changelog.error().message;
  EXPECT_EQ(*changelog, "history");
}

TEST(ReadProjectDoc, UnknownKindsAndMissingDocumentsNameTheKindAsSent) {
  TempDir dir;
  write_file(dir / "README.md", "x");
  // "README" in capitals is no known kind, and "license" finds nothing; each message echoes the
  // kind as sent.
  const std::pair<const char*, const char*> cases[] = {
      {"README", "No README in this project"},  // kinds are matched exactly
      {"changelog", "No changelog in this project"},
      {"openapi", "No openapi in this project"},
      {"license", "No license in this project"},
  };
  for (const auto& [kind, message] : cases) {
    auto text = read_project_doc(dir.path(), kind);
    ASSERT_FALSE(text.ok()) << kind;
    EXPECT_EQ(text.error().message, message);
  }
}

TEST(ReadProjectDoc, OpenApiSearchOrderIsFolderThenDocsThenApi) {
  TempDir dir;
  // With only api/ holding a candidate, that file is returned.
  write_file(dir / "api" / "swagger.json", "from api");
  auto text = read_project_doc(dir.path(), "openapi");
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, "from api");

  // A docs/ file now beats the api/ one.
  write_file(dir / "docs" / "Swagger.YML", "from docs");
  EXPECT_EQ(read_project_doc(dir.path(), "openapi").value_or(""), "from docs");

  // A file in the project folder beats both subfolders.
  write_file(dir / "swagger.yaml", "from folder");
  EXPECT_EQ(read_project_doc(dir.path(), "openapi").value_or(""), "from folder");
  // An earlier candidate name wins within one folder.
  write_file(dir / "openapi.json", "openapi first");
  EXPECT_EQ(read_project_doc(dir.path(), "openapi").value_or(""), "openapi first");
}

TEST(ReadProjectDoc, RefusesALinkLeadingOutOfTheProject) {
  TempDir dir;
  write_file(dir / "outside" / "secret.txt", "not yours");
  write_file(dir / "outside" / "CHANGELOG.md", "outside changelog");
  fs::create_directories(dir / "project" / "docs");
  // An absolute link to a file outside the project.
  fs::create_symlink(dir / "outside" / "secret.txt", dir / "project" / "README.md");
  // A relative link whose target climbs out of the project.
  fs::create_symlink("../outside/CHANGELOG.md", dir / "project" / "CHANGELOG.md");
  // A linked api folder, so api/openapi.yaml resolves outside the project.
  fs::create_directory_symlink(dir / "outside", dir / "project" / "api");
  write_file(dir / "outside" / "openapi.yaml", "outside api");
  for (const char* kind : {"readme", "changelog", "openapi"}) {
    auto text = read_project_doc(dir / "project", kind);
    ASSERT_FALSE(text.ok()) << kind << ": " << text.value_or("");
    // The refusal message replaces "No ... in this project", so the kind was found but blocked.
    EXPECT_EQ(text.error().message, "Document is outside the project") << kind;
  }
}

TEST(ReadProjectDoc, FollowsLinksThatStayInsideAndAProjectReachedThroughALink) {
  TempDir dir;
  write_file(dir / "real" / "docs" / "guide.md", "inside");
  // A relative link that stays within the real folder.
  fs::create_symlink("docs/guide.md", dir / "real" / "README.md");
  fs::create_directory_symlink(dir / "real", dir / "alias");
  // The project path itself passes through the alias link, and the read still succeeds.
  auto text = read_project_doc(dir / "alias", "readme");
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, "inside");
}

TEST(ReadProjectDoc, ALinkToNothingAnswersTheSystemText) {
  TempDir dir;
  fs::create_directories(dir / "p");
  // A link whose target does not exist.
  fs::create_symlink(dir / "missing.md", dir / "p" / "README.md");
  auto text = read_project_doc(dir / "p", "readme");
  // A dangling link is not a file, so there is no readme at all.
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message, "No readme in this project");
}

TEST(ReadProjectDoc, CutsLongDocumentsAndRepairsTheCutCharacter) {
  TempDir dir;
  // The limit - 1 "a" bytes put the two-byte character on bytes limit - 1 and limit, so the cut
  // splits it.
  std::string big(kDocumentByteLimit - 1, 'a');
  big += "\xC3\xA9";  // é across the limit: its first byte is kept, decoded as U+FFFD
  // Padding to 2,000,000 bytes, all of which past the cut must be dropped.
  big += std::string(2'000'000 - big.size(), 'b');
  write_file(dir / "CHANGELOG.md", big);
  auto text = read_project_doc(dir.path(), "changelog");
  ASSERT_TRUE(text.ok()) << text.error().message;
  // limit - 1 kept "a" bytes plus 3 bytes for the replacement character that stands in for the
  // lone first byte.
  EXPECT_EQ(text->size(), kDocumentByteLimit - 1 + 3);
  EXPECT_EQ(text->substr(0, kDocumentByteLimit - 1), std::string(kDocumentByteLimit - 1, 'a'));
  EXPECT_EQ(text->substr(kDocumentByteLimit - 1), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orlesk::docs
