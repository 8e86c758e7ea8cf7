// Server-command words, the composition table and port-flag rewriting.
#include "domain/run_command/run_command.hpp"

#include <gtest/gtest.h>

#include "domain/common/white_space.hpp"

namespace orlesk::run_command {
namespace {

struct Composition {
  std::string type;  // as start_project receives it
  std::string command;
  std::uint16_t preferred;
  std::uint16_t booked;
  std::string typed;
};

const Composition kCompositions[] = {
    {"Angular", "ng serve", 4200, 4201, "ng serve --port 4201"},
    {"Angular", "npm start", 4200, 4201, "npm start -- --port 4201"},
    {"Angular", "yarn start", 4200, 4201, "yarn start --port 4201"},
    {"Angular", "ng serve --port 4300", 4300, 4301, "ng serve --port 4301"},
    {"Angular", "ng serve --port=4300 --port 4300", 4300, 4301, "ng serve --port=4301 --port 4301"},
    {"Angular", "ng serve --port  4300", 4300, 4301, "ng serve --port 4301 4300"},
    {"Angular", "ng serve --port=$PORT", 4200, 4201, "ng serve --port=4201$PORT"},
    {"Angular", "ng serve --port 4201", 4200, 4201, "ng serve --port 4201 --port 4201"},
    {"Angular", "", 4200, 4201, " -- --port 4201"},
    {"Node", "npm run dev -- -p 5173", 5173, 5174, "npm run dev -- -p 5174"},
    {"Node", "next dev -p=3000", 3000, 3001, "next dev -p=3001"},
    {"Node", "-p 5173 x", 5173, 5174, "PORT=5174 -p 5173 x"},
    {"Node", "PORT=3000 npm run dev", 3000, 3001, "PORT=3001 npm run dev"},
    {"Node", "XPORT=1 npm start", 3000, 3001, "PORT=3001 XPORT=1 npm start"},
    {"Node", "npm run dev", 3000, 3001, "PORT=3001 npm run dev"},
    {"SpringBoot", "./mvnw spring-boot:run", 8080, 8081,
     "./mvnw spring-boot:run -Dspring-boot.run.arguments=--server.port=8081"},
    {"SpringBoot", "./gradlew bootRun", 8080, 8081, "./gradlew bootRun --args=--server.port=8081"},
    {"SpringBoot", "java -jar app.jar --server.port=8080", 8080, 8081, "java -jar app.jar --server.port=8081"},
    {"Flutter", "flutter run", 8080, 8081, "flutter run --web-port 8081"},
    {"Rust", "cargo run", 8000, 8001, "PORT=8001 cargo run"},
    {"Go", "go run .", 8080, 8080, "go run ."},
    {"Node", "npm run build", 3000, 3001, "npm run build"},
    {"springboot", "./gradlew bootRun", 8080, 8081, "PORT=8081 ./gradlew bootRun"},  // type compared exactly
};

TEST(RunCommandTest, ComposesTheTypedCommandLine) {
  for (const auto& c : kCompositions) {
    std::string trimmed(trim_white_space(c.command));
    // As start_project reads the type: a name that is not exactly a type's composes as Unknown.
    ProjectType type = project_type_from_name(c.type).value_or(ProjectType::kUnknown);
    EXPECT_EQ(compose_run_command(trimmed, type, c.preferred, c.booked), c.typed) << c.type << " / " << c.command;
  }
  // The command reaches composition trimmed (also of Unicode spaces).
  EXPECT_EQ(trim_white_space("  npm run dev\t\xe3\x80\x80"), "npm run dev");
  EXPECT_EQ(trim_white_space("\xc2\xa0\xe2\x80\x83 x \xe2\x80\xa8"), "x");
  EXPECT_EQ(trim_white_space("\xe2\x80\x8b"), "\xe2\x80\x8b");  // zero-width space is not white space
}

TEST(RunCommandTest, RewritesPortFlags) {
  struct Case {
    std::string command;
    std::string rewritten;  // with port 4321
  } cases[] = {
      {"ng serve --port 4300", "ng serve --port 4321"},
      {"ng serve --port=4300 --port 4300", "ng serve --port=4321 --port 4321"},
      {"ng serve --port  4300", "ng serve --port 4321 4300"},
      {"ng serve --port=$PORT --port 1", "ng serve --port=4321$PORT --port 1"},  // stops at the first bare flag
      {"npm run dev -- -p 5173", "npm run dev -- -p 4321"},
      {"next dev -p=3000", "next dev -p=4321"},
      {"vite --host-p=9", "vite --host-p=4321"},  // -p= also inside a longer word
      {"-p 5173 x", "-p 5173 x"},                  // " -p " needs the space before it
      {"java -jar a.jar --server.port=8080", "java -jar a.jar --server.port=4321"},
      {"PORT=3000 npm run dev", "PORT=4321 npm run dev"},
      {"A=1\tPORT=3000 x", "A=1\tPORT=4321 x"},
      {"XPORT=1 PORT=2 npm start", "XPORT=1 PORT=2 npm start"},  // only the first PORT= is looked at
      {"npm start --PORT=1", "npm start --PORT=1"},
      {"serve --port 80 -p 81 PORT=82", "serve --port 4321 -p 4321 PORT=4321"},
      {"serve --port 0080x", "serve --port 4321x"},
      {"npm run dev", "npm run dev"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_port_flags(c.command, 4321), c.rewritten) << c.command;
  // Every composition row whose rewrite changes the command agrees with the rewrite alone.
  for (const auto& c : kCompositions) {
    std::string rewritten = rewrite_port_flags(c.command, c.booked);
    if (rewritten != c.command && is_server_command(c.command) && c.booked != c.preferred) {
      EXPECT_EQ(rewritten, c.typed) << c.command;
    }
  }
}

TEST(RunCommandTest, AppendsThePortFlagOfTheProjectType) {
  EXPECT_EQ(append_port_flag("mvn spring-boot:run", ProjectType::kSpringBoot, 9),
            "mvn spring-boot:run -Dspring-boot.run.arguments=--server.port=9");
  EXPECT_EQ(append_port_flag("ng", ProjectType::kAngular, 9), "ng --port 9");
  EXPECT_EQ(append_port_flag("ngx serve", ProjectType::kAngular, 9), "ngx serve -- --port 9");
  EXPECT_EQ(append_port_flag("PORT=3000   npm start", ProjectType::kNode, 9), "PORT=9 npm start");
  EXPECT_EQ(append_port_flag("PORT=npm start", ProjectType::kNode, 9), "PORT=9 npm start");
  EXPECT_EQ(append_port_flag("port=1 x", ProjectType::kNode, 9), "PORT=9 port=1 x");
  EXPECT_EQ(append_port_flag("", ProjectType::kNode, 9), "PORT=9 ");
}

TEST(RunCommandTest, RecognisesServerCommands) {
  struct Case {
    std::string command;
    bool server;
  } cases[] = {
      {"npm run build", false},     {"ng build --watch", false},   {"tsc --watch", false},
      {"npm run build_all", false}, {"npm run BUILD", false},      {"npm run watch:serve", true},
      {"npm run rebuild", true},    {"webpack --watch-dev", true}, {"", true},
      {"   ", true},                {"npm run dev", true},         {"watch", false},
      {"watch start", true},        {"build2", true},              {"x.build.y", false},
      {"WATCH DEV", true},          {"watch\xc3\xa9" "dev", true}, {"watchdog", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_server_command(c.command), c.server) << c.command;
}

}  // namespace
}  // namespace orlesk::run_command
