// The key-value store files: operations, persistence, damaged files, unsafe names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "hosts/bridge/key_value_stores.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::bridge {
namespace {

namespace fs = std::filesystem;

// Fails the current test without stopping it when the operation errs, naming the operation and its
// message, and then answers a null Json so the checks that follow still run.
Json run_ok(KeyValueStores& stores, std::string_view op, Json args) {
  auto result = stores.run(op, args);
  EXPECT_TRUE(result) << op << ": " << (result ? "" : result.error().message);
  return result ? *result : Json();
}

// Only the prefix is checked, so any entry named after the store plus ".corrupt-" counts, whatever
// follows it.
std::vector<fs::path> corrupt_copies(const fs::path& dir, const std::string& name) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(name + ".corrupt-")) found.push_back(entry.path());
  }
  return found;
}

TEST(KeyValueStores, OperationsAndTheirResults) {
  testing::TempDir dir;
  KeyValueStores stores(dir / "data");
  // Every call names the same store: the lambda copies these arguments and merges the operation's
  // own keys into the copy with update.
  const Json s = {{"store", "workspaces.bin"}};
  auto with = [&](Json extra) {
    Json args = s;
    args.update(extra);
    return args;
  };
  EXPECT_EQ(run_ok(stores, "load", s), nullptr);
  EXPECT_FALSE(fs::exists(dir / "data")) << "loading alone writes nothing";
  EXPECT_EQ(run_ok(stores, "get", with({{"key", "a"}})), nullptr);
  EXPECT_EQ(run_ok(stores, "set", with({{"key", "b"}, {"value", {{"x", 1}}}})), nullptr);
  EXPECT_EQ(run_ok(stores, "set", with({{"key", "a"}, {"value", Json::array({1, "two"})}})), nullptr);
  EXPECT_EQ(run_ok(stores, "set", with({{"key", "n"}, {"value", nullptr}})), nullptr);
  EXPECT_EQ(run_ok(stores, "get", with({{"key", "b"}})), Json({{"x", 1}}));
  // A missing key reads as null, the same as a stored null, so only "has" tells them apart: "n"
  // was set to null and still counts.
  EXPECT_EQ(run_ok(stores, "has", with({{"key", "n"}})), true);
  EXPECT_EQ(run_ok(stores, "has", with({{"key", "zz"}})), false);
  // Keys, values and entries keep the order of first insertion (b, a, n), not alphabetical order,
  // and each entry is a [key, value] pair.
  EXPECT_EQ(run_ok(stores, "keys", s), Json::array({"b", "a", "n"}));
  EXPECT_EQ(run_ok(stores, "values", s), Json::array({{{"x", 1}}, Json::array({1, "two"}), nullptr}));
  EXPECT_EQ(run_ok(stores, "entries", s).at(0), Json::array({"b", {{"x", 1}}}));
  EXPECT_EQ(run_ok(stores, "length", s), 3);
  EXPECT_EQ(run_ok(stores, "delete", with({{"key", "b"}})), nullptr);
  EXPECT_EQ(run_ok(stores, "length", s), 2);

  // Written through: the file holds exactly the store, and a second instance reads it.
  Json on_disk = Json::parse(testing::read_file(dir / "data" / "workspaces.bin"));
  // The deleted "b" is gone from the file too, and the null under "n" is stored rather than
  // dropped.
  EXPECT_EQ(on_disk, Json({{"a", Json::array({1, "two"})}, {"n", nullptr}}));
  KeyValueStores again(dir / "data");
  EXPECT_EQ(run_ok(again, "get", with({{"key", "a"}})), Json::array({1, "two"}));

  EXPECT_EQ(run_ok(stores, "clear", s), nullptr);
  EXPECT_EQ(Json::parse(testing::read_file(dir / "data" / "workspaces.bin")), Json::object());
  EXPECT_EQ(run_ok(again, "get", with({{"key", "a"}})), Json::array({1, "two"})) << "kept in memory once loaded";
  // Only "reload" makes the second instance read the cleared file; after it the length is 0.
  EXPECT_EQ(run_ok(again, "reload", s), nullptr);
  EXPECT_EQ(run_ok(again, "length", s), 0);
}

// Each bad call is refused before any file or folder is made, as the emptiness check at the end
// shows; arguments that are not an object, such as an array, are refused too.
TEST(KeyValueStores, BadArguments) {
  testing::TempDir dir;
  KeyValueStores stores(dir.path());
  EXPECT_FALSE(stores.run("get", {{"store", "a.bin"}}));                      // no key
  EXPECT_FALSE(stores.run("get", {{"store", "a.bin"}, {"key", 1}}));          // key not a string
  EXPECT_FALSE(stores.run("set", {{"store", "a.bin"}, {"key", "k"}}));        // no value
  EXPECT_FALSE(stores.run("get", {{"key", "k"}}));                            // no store
  EXPECT_FALSE(stores.run("explode", {{"store", "a.bin"}}));                  // no such operation
  EXPECT_FALSE(stores.run("get", Json::array()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Refused names include both kinds of separator, the dot entries, an empty name, a space, a
// control character and a non-ASCII letter.
TEST(KeyValueStores, RefusesStoreNamesThatAreNotPlainFileNames) {
  testing::TempDir dir;
  KeyValueStores stores(dir / "data");
  for (const char* name : {"../evil.bin", "..", ".", "a/b", "a\\b", "/etc/passwd", "", "a b", "x\n", "ü.bin",
                           "..\\..\\x"}) {
    auto result = stores.run("set", {{"store", name}, {"key", "k"}, {"value", 1}});
    EXPECT_FALSE(result) << name;
  }
  // Nothing lands in the parent folder and the data folder is never created, so each name is
  // checked before any disk work.
  EXPECT_FALSE(fs::exists(dir / "evil.bin"));
  EXPECT_FALSE(fs::exists(dir / "data"));
  // A leading dot and dots inside the name are accepted, as long as the whole name is not "." or
  // "..".
  for (const char* name : {"workspaces.bin", "a-b_c.json", ".hidden", "x..y"}) EXPECT_TRUE(valid_store_name(name)) << name;
}

TEST(KeyValueStores, DamagedFileIsCopiedAsideBeforeBeingReplaced) {
  // The cases are truncated JSON, a top-level array rather than an object, an empty file, bytes
  // that are not UTF-8, and an object nested 100000 arrays deep, which the store also takes as
  // damaged.
  for (std::string damaged : {std::string("{\"workspaces_list\": [1, 2"), std::string("[1,2,3]"), std::string(""),
                              std::string("\xff\xfe garbage"),
                              "{\"k\":" + std::string(100000, '[') + std::string(100000, ']') + "}"}) {
    // A fresh folder for each case keeps the copies of earlier cases out of the count.
    testing::TempDir dir;
    testing::write_file(dir / "workspaces.bin", damaged);
    KeyValueStores stores(dir.path());
    // Reading the damaged file yields an empty store and exactly one copy that holds the original
    // bytes.
    EXPECT_EQ(run_ok(stores, "length", {{"store", "workspaces.bin"}}), 0);
    auto copies = corrupt_copies(dir.path(), "workspaces.bin");
    ASSERT_EQ(copies.size(), 1u) << damaged;
    EXPECT_EQ(testing::read_file(copies[0]), damaged);

    // The next save replaces the damaged file with the new store and leaves the copy untouched.
    run_ok(stores, "set", {{"store", "workspaces.bin"}, {"key", "k"}, {"value", true}});
    EXPECT_EQ(Json::parse(testing::read_file(dir / "workspaces.bin")), Json({{"k", true}}));
    EXPECT_EQ(testing::read_file(copies[0]), damaged);
  }
}

// A folder in the file's place can be neither read nor copied aside, so the set fails and the
// folder's contents survive.
TEST(KeyValueStores, AStoreThatCannotBeReadOrSetAsideIsNeverOverwritten) {
  testing::TempDir dir;
  fs::create_directories(dir / "workspaces.bin");  // a folder where the file should be
  testing::write_file(dir / "workspaces.bin" / "inside", "keep");
  KeyValueStores stores(dir.path());
  EXPECT_FALSE(stores.run("set", {{"store", "workspaces.bin"}, {"key", "k"}, {"value", 1}}));
  EXPECT_EQ(testing::read_file(dir / "workspaces.bin" / "inside"), "keep");
}

TEST(KeyValueStores, FailedWriteLeavesMemoryAsTheFileIs) {
  testing::TempDir dir;
  KeyValueStores stores(dir / "data");
  // Loading first means the store is already in memory when the write fails, so the last check
  // sees only what a failed set leaves behind.
  EXPECT_EQ(run_ok(stores, "length", {{"store", "s.bin"}}), 0);
  testing::write_file(dir / "data", "x");  // now the data folder cannot be created
  auto result = stores.run("set", {{"store", "s.bin"}, {"key", "k"}, {"value", 1}});
  ASSERT_FALSE(result);
  // The error names the data folder, and the key is still absent afterwards: memory changes only
  // after the file write succeeds.
  EXPECT_NE(result.error().message.find("data folder"), std::string::npos) << result.error().message;
  EXPECT_EQ(run_ok(stores, "has", {{"store", "s.bin"}, {"key", "k"}}), false);
}

// Only the permission bits are kept; the file-type bits of st_mode are masked off.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(KeyValueStores, TheDataFolderAndNewStoresAreTheUsersAloneAndExistingFilesKeepTheirMode) {
  testing::TempDir dir;
  KeyValueStores stores(dir / "data");
  run_ok(stores, "set", {{"store", "new.bin"}, {"key", "k"}, {"value", 1}});
  EXPECT_EQ(mode_of(dir / "data"), 0700u);
  EXPECT_EQ(mode_of(dir / "data" / "new.bin"), 0600u);

  // A file made outside the store with mode 0644 keeps that mode after the store rewrites it.
  testing::write_file(dir / "data" / "old.bin", "{}");
  fs::permissions(dir / "data" / "old.bin", fs::perms(0644));
  run_ok(stores, "set", {{"store", "old.bin"}, {"key", "k"}, {"value", 1}});
  EXPECT_EQ(mode_of(dir / "data" / "old.bin"), 0644u);
}

TEST(KeyValueStores, NamesAreCheckedAgainstTheLongestNameASaveNeeds) {
  testing::TempDir dir;
  KeyValueStores stores(dir.path());
  const std::string longest(kMaxStoreNameBytes, 'n');
  run_ok(stores, "set", {{"store", longest}, {"key", "k"}, {"value", 1}});
  EXPECT_TRUE(fs::exists(dir / longest));
  // A damaged file of that name can still be copied aside.
  testing::write_file(dir / longest, "[damaged");
  // Reloading the damaged file makes a copy named after the store plus ".corrupt-", so the limit
  // leaves room for that longer name.
  run_ok(stores, "reload", {{"store", longest}});
  EXPECT_EQ(corrupt_copies(dir.path(), longest).size(), 1u);

  // One byte over the limit is refused, as are 241 and 255, and each error states the length given
  // and the limit.
  for (std::size_t size : {kMaxStoreNameBytes + 1, std::size_t{241}, std::size_t{255}}) {
    auto result = stores.run("set", {{"store", std::string(size, 'n')}, {"key", "k"}, {"value", 1}});
    ASSERT_FALSE(result) << size;
    EXPECT_NE(result.error().message.find("is " + std::to_string(size) + " characters long; at most " +
                                          std::to_string(kMaxStoreNameBytes) + " fit"),
              std::string::npos)
        << result.error().message;
  }
}

TEST(KeyValueStores, StaleTemporaryFilesOfInterruptedSavesAreRemovedAtStartUp) {
  testing::TempDir dir;
  // Backdating by an hour makes a file stale, while the file left at the current time is kept.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto make = [&](const std::string& name, bool stale) {
    testing::write_file(dir / name, "x");
    if (stale) fs::last_write_time(dir / name, old);
  };
  make(".workspaces.bin.orlesk-Ab12Cd", true);   // ours, left by a killed save
  make(".settings.json.orlesk-123456789", true);  // ours, as Windows names them
  make(".workspaces.bin.orlesk-Xy34Zw", false);  // ours, but another instance may be saving
  make("workspaces.bin.orlesk-Ab12Cd", true);    // not ours: no leading dot
  make(".notes.orlesk-a_b", true);               // not ours: not letters and digits
  make(".orlesk-Ab12Cd", true);                  // not ours: no file name
  make("workspaces.bin", true);
  // Names of the right form on a folder and on a symlink are left alone, as is the old store file
  // itself.
  fs::create_directories(dir / ".folder.orlesk-Ab12Cd");
  fs::create_symlink(dir / "workspaces.bin", dir / ".link.orlesk-Ab12Cd");

  KeyValueStores stores(dir.path());
  std::vector<std::string> left;
  // The listing is sorted because directory_iterator gives no order; the two stale temporary files
  // are the only names missing from it.
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".folder.orlesk-Ab12Cd", ".link.orlesk-Ab12Cd", ".notes.orlesk-a_b",
                                            ".orlesk-Ab12Cd", ".workspaces.bin.orlesk-Xy34Zw", "workspaces.bin",
                                            "workspaces.bin.orlesk-Ab12Cd"}));
}

}  // namespace
}  // namespace orlesk::bridge
