/*
 * Tests the frame path choice and the GPU check behind it. A user setting, when present and even
 * when empty, always leaves the path to WebKit, and shared memory is chosen only when no setting
 * exists and no GPU was found. A GPU counts only when the device folder holds a render node.
 */
#include "hosts/webview/frame_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "testing/fixtures.hpp"

namespace orlesk::webview {
namespace {

TEST(FramePath, SharedMemoryOnlyWithoutAGpuAndWithoutTheUsersOwnSetting) {
  struct Case {
    const char* name;
    std::optional<std::string_view> user;
    bool gpu;
    FramePath expected;
  };
  const Case cases[] = {
      {"no GPU device: the CPU paints", std::nullopt, false, FramePath::kSharedMemory},
      {"a GPU device: WebKit's own choice", std::nullopt, true, FramePath::kLeftToWebKit},
      {"the user's 0 stays, even without a GPU", "0", false, FramePath::kLeftToWebKit},
      {"the user's 1 stays WebKit's to read", "1", true, FramePath::kLeftToWebKit},
      {"set but empty is still the user's", "", false, FramePath::kLeftToWebKit},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_frame_path(c.user, c.gpu), c.expected) << c.name;
}

TEST(FramePath, ARenderNodeIsWhatCountsAsAGpu) {
  testing::TempDir dri;
  EXPECT_FALSE(has_render_node(dri / "missing")) << "no /dev/dri at all (a container, a virtual machine)";
  EXPECT_FALSE(has_render_node(dri.path())) << "empty";
  // card0 and a by-path entry are display devices, so the result stays false; only renderD128
  // below turns it true.
  testing::write_file(dri / "card0", "");
  testing::write_file(dri / "by-path" / "pci-0000:00:02.0-card", "");
  EXPECT_FALSE(has_render_node(dri.path())) << "a display device alone draws nothing for a program";
  testing::write_file(dri / "renderD128", "");
  EXPECT_TRUE(has_render_node(dri.path()));
}

}  // namespace
}  // namespace orlesk::webview
