// Document windows: labels, the local-URL gate, and what the host is asked to open.
#include <gtest/gtest.h>

#include <vector>

#include "infrastructure/docs/doc_window.hpp"
#include "testing/fixtures.hpp"

namespace orlesk::docs {
namespace {

TEST(DocWindowLabel, PrefixesByKindAndReplacesOtherCharacters) {
  EXPECT_EQ(doc_window_label("web", "storybook"), "story-web");
  // Any kind other than "storybook" gets the "api-" prefix, and "." becomes "-".
  EXPECT_EQ(doc_window_label("api.v2", "swagger"), "api-api-v2");
  EXPECT_EQ(doc_window_label("web", "anything"), "api-web");
  // Space, slash and underscore each become "-".
  EXPECT_EQ(doc_window_label("a b/c_d", "storybook"), "story-a-b-c-d");
  EXPECT_EQ(doc_window_label("caf\xC3\xA9\xE2\x98\x83", "storybook"), "story-caf--");  // one "-" per character
  EXPECT_EQ(doc_window_label("", "Storybook"), "api-");  // kinds are matched exactly
}

// The desktop and server hosts open real windows; here only the requests are recorded.
class RecordingHandle final : public host::AppHandle {
 public:
  void emit(std::string_view, const Json&) noexcept override {}
  // Every request is recorded before fail is checked, so refused attempts still appear in
  // requests.
  Status open_window(const host::WindowRequest& request) override {
    requests.push_back(request);
    if (fail) return make_error("window refused");
    return {};
  }
  std::vector<host::WindowRequest> requests;
  bool fail = false;
};

TEST(OpenDocWindow, AsksTheHostForALabelledWindowOnALocalUrl) {
  RecordingHandle handle;
  ASSERT_TRUE(open_doc_window(handle, {"web", "Storybook: web", "http://localhost:6006", "storybook"}).ok());
  ASSERT_TRUE(open_doc_window(handle, {"web", "API: web", "https://127.0.0.1:8080/api", "swagger"}).ok());
  ASSERT_EQ(handle.requests.size(), 2u);
  EXPECT_EQ(handle.requests[0].label, "story-web");
  EXPECT_EQ(handle.requests[0].title, "Storybook: web");
  // The opened URL gains a trailing "/" compared with the one passed in.
  EXPECT_EQ(handle.requests[0].url, "http://localhost:6006/");
  // Every document window is asked for at 1180 by 780.
  EXPECT_EQ(handle.requests[0].width, 1180);
  EXPECT_EQ(handle.requests[0].height, 780);
  EXPECT_EQ(handle.requests[1].label, "api-web");
}

TEST(OpenDocWindow, RefusedUrlsOpenNothingAndHostErrorsPassThrough) {
  RecordingHandle handle;
  // IPv6 loopback, a non-http scheme and a LAN address are all refused with the same message.
  for (const char* url : {"http://[::1]:6006/", "file:///etc/passwd", "http://192.168.1.5:6006/"}) {
    auto status = open_doc_window(handle, {"web", "t", url, "storybook"});
    ASSERT_FALSE(status.ok()) << url;
    EXPECT_EQ(status.error().message, "Only a local http URL can be opened");
  }
  // No request was recorded, so the gate runs before the host is asked.
  EXPECT_TRUE(handle.requests.empty());
  handle.fail = true;
  // This URL passes the gate, and the host's own error comes back unchanged.
  auto status = open_doc_window(handle, {"web", "t", "http://localhost:1/", "storybook"});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "window refused");
}

}  // namespace
}  // namespace orlesk::docs
