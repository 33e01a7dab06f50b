/*
 * Tests refusal_of, which takes a parsed bridge message, this run's invoke key, the page URL, the
 * window label and the permission set. It returns nullopt to let the call through, or a reason for
 * refusing it; the tests match reasons only by a phrase within them. The remaining tests cover how
 * posted JSON becomes a BridgeMessage and how a page URL reduces to its origin.
 */
#include "shell/bridge_check.h"

#include <gtest/gtest.h>

#include "yarelo/package/private_origin.h"

namespace yarelo::shell {
namespace {

using package::kPrivateOrigin;

constexpr std::string_view kKey = "rB7]wTzMk{0a#h2>9.Qe";
constexpr std::string_view kPage = "yarelo://localhost/index.html";

package::PermissionSet permissions() {
  auto set = package::resolve_permission_set();
  EXPECT_TRUE(set.ok());
  return std::move(set.value());
}

// An absent command or key is modelled by nullopt, which is also how parse_bridge_message leaves a
// field whose value is not a string.
BridgeMessage message(std::optional<std::string> command, std::optional<std::string> key) {
  BridgeMessage m;
  m.command = std::move(command);
  m.key = std::move(key);
  return m;
}

TEST(BridgeRefusals, AGrantedCommandWithTheKeyFromThePrivateOriginPasses) {
  const auto set = permissions();
  EXPECT_EQ(refusal_of(message("fs|read_file", std::string(kKey)), kKey, kPage, "main", set), std::nullopt);
  // A query and a fragment after the path leave the page on the private origin.
  EXPECT_EQ(refusal_of(message("dialog|open", std::string(kKey)), kKey, "yarelo://localhost/settings?x#y",
                       "main", set),
            std::nullopt);
}

TEST(BridgeRefusals, ACommandWithoutTheKeyIsRefused) {
  const auto set = permissions();
  const auto reason = refusal_of(message("fs|read_file", std::nullopt), kKey, kPage, "main", set);
  ASSERT_TRUE(reason);
  EXPECT_NE(reason->find("no invoke key"), std::string::npos);
}

TEST(BridgeRefusals, ACommandWithAnotherRunsKeyIsRefused) {
  const auto set = permissions();
  // These keys differ in their last character, are empty, lack the last character, or carry a
  // trailing space, so the key must match exactly rather than by prefix or after trimming.
  for (const std::string other :
       {"rB7]wTzMk{0a#h2>9.Qf", "", "rB7]wTzMk{0a#h2>9.Q", "rB7]wTzMk{0a#h2>9.Qe "}) {
    const auto reason = refusal_of(message("fs|read_file", other), kKey, kPage, "main", set);
    ASSERT_TRUE(reason) << other;
    EXPECT_NE(reason->find("another invoke key"), std::string::npos);
  }
}

TEST(BridgeRefusals, ACommandThatIsNotGrantedIsRefused) {
  const auto set = permissions();
  for (const std::string command :
       {"fs|write_file", "core:tray|new", "core:event|emit", "core:menu|new", "shell|open", "fs|mkdir", ""}) {
    const auto reason = refusal_of(message(command, std::string(kKey)), kKey, kPage, "main", set);
    ASSERT_TRUE(reason) << command;
    EXPECT_NE(reason->find("not granted"), std::string::npos) << *reason;
  }
  // A granted command from a window labelled other than "main" is refused, so grants hold per
  // window.
  EXPECT_TRUE(refusal_of(message("fs|read_file", std::string(kKey)), kKey, kPage, "second", set));
  EXPECT_TRUE(refusal_of(message(std::nullopt, std::string(kKey)), kKey, kPage, "main", set));
}

TEST(BridgeRefusals, ACommandFromAnotherOriginIsRefused) {
  const auto set = permissions();
  // Each page differs from the private origin in one part: scheme, host, a host that only begins
  // with localhost, user info or port. Some are URLs with no host at all.
  for (const std::string page :
       {"http://localhost/index.html", "https://example.com/", "yarelo://localhost.evil.com/",
        "yarelo://other/", "yarelo://user@localhost/", "yarelo://localhost:8080/", "about:blank", "",
        "file:///etc/passwd", "data:text/html,<p>"}) {
    const auto reason = refusal_of(message("fs|read_file", std::string(kKey)), kKey, page, "main", set);
    ASSERT_TRUE(reason) << page;
    EXPECT_NE(reason->find("outside the private origin"), std::string::npos) << *reason;
  }
}

TEST(BridgeMessages, ParsedFromThePostedJson) {
  auto parsed = parse_bridge_message(R"({"cmd":"fs|read_file","key":"k","args":{"path":"/a"}})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().command, "fs|read_file");
  EXPECT_EQ(parsed.value().key, "k");
  EXPECT_EQ(parsed.value().args["path"], "/a");
  // Fields of the wrong type read as absent, and args that is not an object still reads as an
  // object. Only input that is not a JSON object fails to parse.
  auto wrong_types = parse_bridge_message(R"({"cmd":1,"key":["k"],"args":"x"})");
  ASSERT_TRUE(wrong_types.ok());
  EXPECT_FALSE(wrong_types.value().command);
  EXPECT_FALSE(wrong_types.value().key);
  EXPECT_TRUE(wrong_types.value().args.is_object());
  EXPECT_FALSE(parse_bridge_message("[1]").ok());
  EXPECT_FALSE(parse_bridge_message("not json").ok());
}

TEST(BridgeMessages, OriginsAreTakenAsWritten) {
  EXPECT_EQ(origin_of("yarelo://localhost/index.html"), kPrivateOrigin);
  EXPECT_EQ(origin_of("yarelo://localhost"), kPrivateOrigin);
  EXPECT_EQ(origin_of("yarelo://localhost?x"), kPrivateOrigin);
  EXPECT_EQ(origin_of("http://127.0.0.1:8080/a"), "http://127.0.0.1:8080");
  EXPECT_EQ(origin_of("about:blank"), "");
  EXPECT_TRUE(on_private_origin("yarelo://localhost/assets/x.js"));
  EXPECT_FALSE(on_private_origin("yarelo://localhostx/"));
  EXPECT_EQ(quoted_text("a\nb"), "\"a\\nb\"");
}

}  // namespace
}  // namespace yarelo::shell
