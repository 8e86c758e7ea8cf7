// Script ports, configuration-file ports, Storybook script choice and command quoting.
#include "domain/discovery_rules/project_rules.hpp"

#include <gtest/gtest.h>

#include "domain/discovery_rules/text.hpp"

namespace orlesk::discovery_rules {
namespace {

using Port = std::optional<std::uint16_t>;

// The "--port" marker is tried before "-p". A marker with no digits, or with a value above 65535,
// does not end the search but passes on to the next marker. So "x -p 99999 --port 1234" gives
// 1234, and "x --port=70000 -p 80" gives 80.
TEST(PortFromScript, FollowsTheMarkerOrder) {
  // A value may follow the marker after "=" or after a run of spaces and tabs. Leading zeros are
  // read as decimal, so "0080" is 80. A "+" sign is refused here, and "--ports" does not count as
  // the marker.
  const std::vector<std::pair<std::string, Port>> cases = {
      {"vite --port 5173", 5173},
      {"vite --port=4000", 4000},
      {"next dev -p 3001", 3001},
      {"serve -p=8080", 8080},
      {"x --port   \t 81", 81},
      {"storybook dev -p 99999", std::nullopt},       // does not fit in 16 bits
      {"x --port=abc -p 3000", 3000},                 // a marker without digits falls to the next
      {"x -p 99999 --port 1234", 1234},               // --port is tried first
      {"x --port=70000 -p 80", 80},
      {"x --port 0080", 80},
      {"vite", std::nullopt},
      {"x --ports 1", std::nullopt},
      {"x --port=65535", 65535},
      {"x --port=65536", std::nullopt},
      {"x --port=+80", std::nullopt},
  };
  for (const auto& [script, port] : cases) EXPECT_EQ(port_from_script(script), port) << script;
}

// Only the first line whose key is exactly PORT decides, so "PORT=abc" followed by "PORT=4000"
// gives no port. Unlike in scripts, a leading "+" is accepted here, and the spaces and carriage
// return around the value are trimmed.
TEST(PortFromEnvText, OnlyTheFirstPortLineDecides) {
  EXPECT_EQ(port_from_env_text("A=1\n  PORT= 4000 \r\n"), Port(4000));
  EXPECT_EQ(port_from_env_text("PORT=+4001"), Port(4001));
  EXPECT_EQ(port_from_env_text("PORT=abc\nPORT=4000\n"), std::nullopt);
  EXPECT_EQ(port_from_env_text("PORT=70000\n"), std::nullopt);
  EXPECT_EQ(port_from_env_text("SERVER_PORT=1\nPORTS=2\n"), std::nullopt);
  EXPECT_EQ(port_from_env_text(""), std::nullopt);
}

// A server.port line whose value does not parse, such as the ${PORT:8080} placeholder, is skipped
// and a later line is used instead. A ":" separator and a "#" comment line are not matched.
TEST(PortFromPropertiesText, SkipsLinesWithOtherValues) {
  EXPECT_EQ(port_from_properties_text("server.port = 8081\n"), Port(8081));
  EXPECT_EQ(port_from_properties_text("server.port=${PORT:8080}\nserver.port=9000\n"), Port(9000));
  EXPECT_EQ(port_from_properties_text("  server.port=+81\r\n"), Port(81));
  EXPECT_EQ(port_from_properties_text("server.portal=1\nserver.port.x=2\n"), std::nullopt);
  EXPECT_EQ(port_from_properties_text("server.port: 8080\n"), std::nullopt);
  EXPECT_EQ(port_from_properties_text("# server.port=1\n"), std::nullopt);
}

// The port must sit indented under a "server:" line, and the next top-level key closes that block.
// A blank line or a tab-indented sibling does not close it. An unreadable port in the first block
// gives no result at all, but a block without a port lets a later server block supply one.
TEST(PortFromYamlText, ReadsThePortOfTheServerBlock) {
  EXPECT_EQ(port_from_yaml_text("server:\n  port: 9090\n"), Port(9090));
  EXPECT_EQ(port_from_yaml_text("server:\n\n\taddress: x\n  port: 9091\r\n"), Port(9091));
  EXPECT_EQ(port_from_yaml_text("server:\nspring:\n  port: 9090\n"), std::nullopt);
  EXPECT_EQ(port_from_yaml_text("spring:\n  port: 1\nserver:\n  port: 2\n"), Port(2));
  EXPECT_EQ(port_from_yaml_text("server:\n  port: ${PORT}\nserver:\n  port: 3\n"), std::nullopt);
  EXPECT_EQ(port_from_yaml_text("port: 1\n"), std::nullopt);
  EXPECT_EQ(port_from_yaml_text("server:\nother: 1\nserver:\n  port: 7\n"), Port(7));
}

// Certain fixed names win wherever they stand, and "storybook:dev" beats "storybook:start".
// Otherwise the first script, in the object's order, whose name contains "storybook" in any case
// is chosen, passing over build-storybook and any non-string value. An array gives nothing.
TEST(StorybookScript, NamedScriptsComeFirstThenFileOrder) {
  auto choose = [](const char* scripts) { return choose_storybook_script(Json::parse(scripts)); };
  EXPECT_EQ(choose(R"({"a:storybook": "x", "storybook:start": "y", "storybook:dev": "z"})")->name, "storybook:dev");
  EXPECT_EQ(choose(R"({"storybook": 1, "start-storybook": "y"})")->name, "start-storybook");
  EXPECT_EQ(choose(R"({"build-storybook": "b", "Docs:StoryBook": "s", "sb:storybook": "t"})")->name, "Docs:StoryBook");
  EXPECT_FALSE(choose(R"({"build-storybook": "b", "dev": "vite"})"));
  EXPECT_FALSE(choose(R"({"storybook-x": null})"));
  EXPECT_FALSE(choose(R"(["storybook"])"));
}

// A name made only of letters, digits and @ / - _ . + : stays bare. Any other character
// single-quotes the whole name, and an inner quote is written as '\'' so the shell reads it
// literally.
TEST(StorybookCommand, QuotesScriptNamesThatAShellWouldRead) {
  EXPECT_EQ(script_run_command("pnpm", "storybook:dev"), "pnpm run storybook:dev");
  EXPECT_EQ(script_run_command("npm", "@sb/story-book_1.2+x"), "npm run @sb/story-book_1.2+x");
  EXPECT_EQ(script_run_command("npm", "storybook$(touch /tmp/x)"), "npm run 'storybook$(touch /tmp/x)'");
  EXPECT_EQ(script_run_command("yarn", "storybook;rm -rf ~"), "yarn run 'storybook;rm -rf ~'");
  EXPECT_EQ(script_run_command("npm", "it's storybook"), "npm run 'it'\\''s storybook'");
  EXPECT_EQ(storybook_dev_command("pnpm", 6006), "pnpm exec storybook dev --port 6006");
  EXPECT_EQ(storybook_dev_command("yarn", 6006), "yarn storybook dev --port 6006");
  EXPECT_EQ(storybook_dev_command("npm", 6006), "npx storybook dev --port 6006");
}

TEST(NodeDefaultCommand, FallsBackToAScriptThatExists) {
  struct Case {
    const char* manager;
    const char* package;  // the package.json object; its "scripts" member is looked at
    const char* command;
  };
  // The fallback order shown here is dev, then start:dev, then start (written without "run"), then
  // serve. When none of them exists as a string script, including when scripts is an array, "run
  // dev" is still returned.
  const Case cases[] = {
      {"npm", R"({})", "npm run dev"},
      {"npm", R"({"scripts": {}})", "npm run dev"},
      {"npm", R"({"scripts": {"start": "node .", "dev": "vite"}})", "npm run dev"},
      {"npm", R"({"scripts": {"start": "nest start", "start:dev": "nest start --watch"}})", "npm run start:dev"},
      {"npm", R"({"scripts": {"serve": "x", "start": "node index.js"}})", "npm start"},
      {"yarn", R"({"scripts": {"build": "tsc", "serve": "vue-cli-service serve"}})", "yarn run serve"},
      {"pnpm", R"({"scripts": {"start": "node ."}})", "pnpm start"},
      {"pnpm", R"({"scripts": {"lint": "eslint ."}})", "pnpm run dev"},
      {"npm", R"({"scripts": {"dev": 1, "start": "node ."}})", "npm start"},
      {"npm", R"({"scripts": ["start"]})", "npm run dev"},
  };
  for (const auto& c : cases) {
    Json package = Json::parse(c.package);
    // A package without "scripts" passes a null Json, which gives the same result as an empty
    // scripts object.
    const Json& scripts = package.contains("scripts") ? package["scripts"] : Json();
    EXPECT_EQ(node_default_command(c.manager, scripts), c.command) << c.package;
  }
}

// The rules go in a fixed order over the whole dependency list, so @nestjs/swagger gives "/api"
// even when listed after tsoa. Names must match exactly, so "@nestjs/swagger-x" matches nothing.
TEST(NodeSwaggerPath, RulesGoInOrderOverTheWholeList) {
  EXPECT_EQ(node_swagger_path({"tsoa", "@nestjs/swagger"}), "/api");
  EXPECT_EQ(node_swagger_path({"tsoa", "swagger-ui-express"}), "/api-docs");
  EXPECT_EQ(node_swagger_path({"@fastify/swagger"}), "/documentation");
  EXPECT_EQ(node_swagger_path({"fastify-swagger"}), "/documentation");
  EXPECT_EQ(node_swagger_path({"tsoa"}), "/docs");
  EXPECT_EQ(node_swagger_path({"@nestjs/swagger-x", "express"}), std::nullopt);
}

// Scripts whose names mention storybook in any case are skipped, as are non-string values, and the
// first port found among the rest decides.
TEST(PortFromScripts, PassesOverStorybookScripts) {
  EXPECT_EQ(port_from_scripts(Json::parse(R"({"storybook": "sb -p 6006", "dev": "x", "start": "nest --port=3001"})")),
            Port(3001));
  EXPECT_EQ(port_from_scripts(Json::parse(R"({"StoryBook:x": "-p 1", "n": 5})")), std::nullopt);
}

// Matching is by substring, so "io.springfox" counts as springfox. A springdoc entry anywhere in
// the list decides before springfox.
TEST(SpringSwaggerPath, SpringdocWinsOverSpringfoxAnywhere) {
  EXPECT_EQ(spring_swagger_path({"springfox", "springdoc"}), "/swagger-ui/index.html");
  EXPECT_EQ(spring_swagger_path({"x", "io.springfox"}), "/swagger-ui.html");
  EXPECT_EQ(spring_swagger_path({"spring"}), std::nullopt);
}

// Only digits with at most one leading "+" are accepted, and 0 is allowed. A value too large for
// any integer is refused rather than wrapped.
TEST(ParsePortNumber, AcceptsOnlyPlainDecimalPorts) {
  EXPECT_EQ(parse_port_number("8080"), Port(8080));
  EXPECT_EQ(parse_port_number("+1"), Port(1));
  EXPECT_EQ(parse_port_number("0"), Port(0));
  for (const char* bad : {"", "+", "++1", "-1", "1.0", "65536", " 1", "0x10", "99999999999999999999"}) {
    EXPECT_EQ(parse_port_number(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace orlesk::discovery_rules
