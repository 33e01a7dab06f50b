#include "services/fs/service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "test_support.h"
#include "yarelo/package/commands.h"
#include "yarelo/package/config.h"

namespace yarelo::services::fs {
namespace {

using package::commands::operator""_command;
using shell::Answer;
using shell::AppContext;
using shell::Command;
using shell::CommandCall;
using shell::Json;
using shell::Service;

// A command of a service run as the bridge runs it, on this thread; its answer or its failure.
Result<Answer> run_command(const Service& service, std::string_view name, Json args, AppContext& app) {
  const auto command = std::find_if(service.commands.begin(), service.commands.end(),
                                    [&](const Command& c) { return c.name == name; });
  EXPECT_NE(command, service.commands.end()) << name;
  std::optional<Result<Answer>> answer;
  command->run(CommandCall{std::move(args), app},
               [&](Result<Answer> result) { answer.emplace(std::move(result)); });
  EXPECT_TRUE(answer.has_value()) << name << " did not answer";
  return std::move(*answer);
}

// A page that opens files line by line and never reads them to the end holds at most a bounded
// number of them; a new page in the window lets go of them all.
TEST(FileService, OpenLineReadersAreBoundedAndGoWithThePage) {
  auto package = package::build_package(package::embedded_file_table());
  ASSERT_TRUE(package.ok());
  testing::TempDir dir;
  const std::filesystem::path file = dir.write("lines.txt", "one\ntwo\n");
  ASSERT_TRUE(package::allow_in_file_scope(package.value().permissions, file).ok());
  AppContext app{package.value()};
  const Service files = service();
  const Json open_args = {{"path", file.string()}};

  std::vector<std::uint64_t> open;
  for (int i = 0; i < 32; ++i) {
    auto rid = run_command(files, "fs|read_text_file_lines"_command, open_args, app);
    ASSERT_TRUE(rid.ok()) << i << ": " << rid.error().message;
    open.push_back(rid.value().json.get<std::uint64_t>());
  }
  auto refused = run_command(files, "fs|read_text_file_lines"_command, open_args, app);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "32 files are already open line by line: read one to its end first");
  // Reading one to its end makes room for another.
  const Json next_args = {{"rid", open.back()}};
  for (const Json& line : {Json("one"), Json("two"), Json(nullptr)})
    EXPECT_EQ(run_command(files, "fs|read_text_file_lines_next"_command, next_args, app).value().json, line);
  ASSERT_TRUE(run_command(files, "fs|read_text_file_lines"_command, open_args, app).ok());

  ASSERT_TRUE(files.on_new_page);
  files.on_new_page();
  auto gone = run_command(files, "fs|read_text_file_lines_next"_command, {{"rid", open.front()}}, app);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message, "no file is open under the number " + std::to_string(open.front()));
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(run_command(files, "fs|read_text_file_lines"_command, open_args, app).ok()) << i;
}

}  // namespace
}  // namespace yarelo::services::fs
