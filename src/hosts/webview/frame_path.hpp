// How the web views hand their painted frames to the window. WebKit's default draws and
// composites with OpenGL and passes GPU buffers (DMA-BUF) to the window; where no GPU device
// exists, that OpenGL is a software one (llvmpipe), which costs the window's first frame about
// a second and every later one more than painting on the CPU into shared memory. There the
// window takes WebKit's shared-memory path instead; elsewhere WebKit chooses.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orlesk::webview {

enum class FramePath {
  kLeftToWebKit,   // WebKit chooses: GPU buffers where the display takes them
  kSharedMemory,   // WebKit's shared-memory path: painting on the CPU
};

// WebKit's switch for the shared-memory path, read once by each of its processes at start.
inline constexpr const char* kSharedMemorySwitch = "WEBKIT_DISABLE_DMABUF_RENDERER";

// The path for this machine: what the user set in kSharedMemorySwitch stays theirs (any value,
// empty too, is left to WebKit); otherwise shared memory when no GPU device was found.
FramePath choose_frame_path(std::optional<std::string_view> user_setting, bool gpu_device);

// Whether `dri` (the kernel's /dev/dri) holds a render node (renderD128, ...): the device
// through which a GPU draws for a program that owns no display. Unreadable counts as none.
bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

// Chooses the path for this machine and sets the switch where shared memory is chosen; answers
// the choice. Call before WebKit starts and before any other thread runs (the environment is
// not thread-safe). WebKit's own processes inherit the switch; the programs this one starts
// (terminal sessions, editors) do not.
FramePath apply_frame_path();

// How the choice is named in the start-up benchmark's report.
std::string_view frame_path_name(FramePath path);

}  // namespace orlesk::webview
