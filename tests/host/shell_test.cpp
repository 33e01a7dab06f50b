/*
 * Host tests for the shell. They cover how AppBuilder orders, replaces and keys its services, and
 * how refusal_of judges a bridge message by its key, by the command's grant for the window and by
 * the page's origin. They also cover message parsing and origin reading, a check that the grants
 * equal exactly the shell's and the services' commands, page script order, how the file service
 * bounds its line readers and drops them on a new page, and how TaskPool and released_on_main
 * treat threads. Commands are run through run_command, which calls one directly and expects its
 * answer before the call returns.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include "services/file/file_commands.h"
#include "services/program_services.h"
#include "shell/bridge_check.h"
#include "shell/builder.h"
#include "shell/core_commands.h"
#include "shell/main_thread.h"
#include "shell/page_scripts.h"
#include "shell/task_pool.h"
#include "test_support.h"
#include "yarelo/package/config.h"

namespace yarelo::shell {
namespace {

using package::kPrivateOrigin;

// The run's invoke key, carried by every message below unless a test swaps it.
constexpr std::string_view kKey = "rB7]wTzMk{0a#h2>9.Qe";
// A page on the private origin, from which granted commands pass.
constexpr std::string_view kPage = "yarelo://localhost/index.html";

// Builds a service with only a name and an api_script, which is enough for the ordering and page
// script tests.
Service named(std::string name, std::string api_script) {
  Service service;
  service.name = std::move(name);
  service.api_script = std::move(api_script);
  return service;
}

// Collects the names in order, so that ordering checks compare plain strings.
std::vector<std::string> names_of(const std::vector<Service>& services) {
  std::vector<std::string> out;
  for (const Service& s : services) out.push_back(s.name);
  return out;
}

package::PermissionSet permissions() {
  // The permission set the package resolves, used here as the program's grants; a failure is
  // reported through EXPECT_TRUE.
  auto set = package::resolve_permission_set();
  EXPECT_TRUE(set.ok());
  return std::move(set.value());
}

// Either field may be absent, so that tests can check how a missing command or a missing key is
// refused.
BridgeMessage message(std::optional<std::string> command, std::optional<std::string> key) {
  BridgeMessage m;
  m.command = std::move(command);
  m.key = std::move(key);
  return m;
}

TEST(AppBuilder, AddsServicesInTheirOrder) {
  AppBuilder builder{std::string(kKey)};
  builder.register_service(named("log", "a"));
  builder.register_service(named("process", "b"));
  builder.register_service(named("dialog", "c"));
  EXPECT_EQ(names_of(builder.services()), (std::vector<std::string>{"log", "process", "dialog"}));
}

// log is registered a second time, last. It leaves its first place, moves after fs, and carries
// the second registration's api_script.
TEST(AppBuilder, ASecondRegistrationReplacesTheFirstAndMovesToTheEnd) {
  AppBuilder builder{std::string(kKey)};
  builder.register_service(named("log", "first"));
  builder.register_service(named("process", "p"));
  builder.register_service(named("fs", "f"));
  builder.register_service(named("log", "second"));
  EXPECT_EQ(names_of(builder.services()), (std::vector<std::string>{"process", "fs", "log"}));
  EXPECT_EQ(builder.services().back().api_script, "second");
}

// create gives each builder a 20-character key and no services. Two builders' keys must differ.
TEST(AppBuilder, EachBuilderHasAFreshKey) {
  auto first = AppBuilder::create();
  auto second = AppBuilder::create();
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value().invoke_key().size(), 20u);
  EXPECT_NE(first.value().invoke_key(), second.value().invoke_key());
  EXPECT_TRUE(first.value().services().empty());
}

// Only the origin counts, not the path, query or fragment, so the settings page with ?x#y passes
// just as index.html does.
TEST(BridgeRefusals, AGrantedCommandWithTheKeyFromThePrivateOriginPasses) {
  const auto set = permissions();
  EXPECT_EQ(refusal_of(message("fs|read_file", std::string(kKey)), kKey, kPage, "main", set), std::nullopt);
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

// Near misses of the key (changed, shortened or padded) and the empty string are each refused as
// another key, so the match must be exact.
TEST(BridgeRefusals, ACommandWithAnotherRunsKeyIsRefused) {
  const auto set = permissions();
  for (const std::string other :
       {"rB7]wTzMk{0a#h2>9.Qf", "", "rB7]wTzMk{0a#h2>9.Q", "rB7]wTzMk{0a#h2>9.Qe "}) {
    const auto reason = refusal_of(message("fs|read_file", other), kKey, kPage, "main", set);
    ASSERT_TRUE(reason) << other;
    EXPECT_NE(reason->find("another invoke key"), std::string::npos);
  }
}

// Names outside the grants, the empty name among them, are refused as not granted.
TEST(BridgeRefusals, ACommandThatIsNotGrantedIsRefused) {
  const auto set = permissions();
  for (const std::string command :
       {"fs|write_file", "core:tray|new", "core:event|emit", "core:menu|new", "shell|open", "fs|mkdir", ""}) {
    const auto reason = refusal_of(message(command, std::string(kKey)), kKey, kPage, "main", set);
    ASSERT_TRUE(reason) << command;
    EXPECT_NE(reason->find("not granted"), std::string::npos) << *reason;
  }
  // A granted command from window "second" is also refused, so grants depend on the window. A
  // message with no command at all is refused for some reason.
  EXPECT_TRUE(refusal_of(message("fs|read_file", std::string(kKey)), kKey, kPage, "second", set));
  EXPECT_TRUE(refusal_of(message(std::nullopt, std::string(kKey)), kKey, kPage, "main", set));
}

// Each page here differs from the private origin in scheme, host, user info or port, or has no
// origin at all. Each one is refused with the same reason.
TEST(BridgeRefusals, ACommandFromAnotherOriginIsRefused) {
  const auto set = permissions();
  for (const std::string page :
       {"http://localhost/index.html", "https://example.com/", "yarelo://localhost.evil.com/",
        "yarelo://other/", "yarelo://user@localhost/", "yarelo://localhost:8080/", "about:blank", "",
        "file:///etc/passwd", "data:text/html,<p>"}) {
    const auto reason = refusal_of(message("fs|read_file", std::string(kKey)), kKey, page, "main", set);
    ASSERT_TRUE(reason) << page;
    EXPECT_NE(reason->find("outside the private origin"), std::string::npos) << *reason;
  }
}

// A field of the wrong type does not fail the parse. The command and key read as absent, and args
// still comes out as an object. Only a body that is not a JSON object fails.
TEST(BridgeMessages, ParsedFromThePostedJson) {
  auto parsed = parse_bridge_message(R"({"cmd":"fs|read_file","key":"k","args":{"path":"/a"}})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().command, "fs|read_file");
  EXPECT_EQ(parsed.value().key, "k");
  EXPECT_EQ(parsed.value().args["path"], "/a");
  auto wrong_types = parse_bridge_message(R"({"cmd":1,"key":["k"],"args":"x"})");
  ASSERT_TRUE(wrong_types.ok());
  EXPECT_FALSE(wrong_types.value().command);
  EXPECT_FALSE(wrong_types.value().key);
  EXPECT_TRUE(wrong_types.value().args.is_object());
  EXPECT_FALSE(parse_bridge_message("[1]").ok());
  EXPECT_FALSE(parse_bridge_message("not json").ok());
}

// origin_of keeps the scheme, host and port and drops the rest; about:blank has none and gives "".
// on_private_origin compares the whole host, so localhostx does not match. quoted_text writes a
// newline as backslash-n inside double quotes.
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

// Every command that the shell and its four services have is granted, and nothing else is.
TEST(Grants, ThePermissionSetGrantsExactlyTheShellsCommands) {
  // Gathers the core commands and every program service's commands. A name seen twice fails the
  // insert check below.
  std::vector<Command> commands = core_commands();
  for (const Service& service : services::program_services())
    commands.insert(commands.end(), service.commands.begin(), service.commands.end());
  std::set<std::string> have;
  for (const Command& command : commands) EXPECT_TRUE(have.insert(command.name).second) << command.name;
  // Comparing sets checks that the coverage is exact both ways. The size check then catches a name
  // listed twice among the grants.
  const std::set<std::string> granted(package::granted_commands().begin(), package::granted_commands().end());
  EXPECT_EQ(have, granted);
  EXPECT_EQ(package::granted_commands().size(), granted.size());
}

// The package keeps its own listing here, and api_script is the member text itself. So the members
// come out as D, F, L, P in the package's order (dialog, fs, log, process), followed by ALERT.
TEST(PageScripts, TheGlobalsFirstThenTheServicesInThePackagesOrderThenTheirOwnScripts) {
  auto package = package::build_package(package::embedded_file_table());
  ASSERT_TRUE(package.ok());
  std::vector<Service> services{named("log", "L"), named("process", "P"), named("dialog", "D"),
                                named("fs", "F")};
  services[2].page_script = "ALERT";
  auto scripts = page_scripts(package.value(), services, kKey);
  ASSERT_TRUE(scripts.ok()) << scripts.error().message;
  ASSERT_EQ(scripts.value().size(), 6u);
  EXPECT_EQ(scripts.value()[0], global_api_script(kKey));
  EXPECT_EQ(std::vector<std::string>(scripts.value().begin() + 1, scripts.value().end()),
            (std::vector<std::string>{"D", "F", "L", "P", "ALERT"}));
  EXPECT_NE(scripts.value()[0].find(Json(std::string(kKey)).dump()), std::string::npos);
  for (const char* global : {"__YARELO_IPC__", "__YARELO_INTERNALS__", "__YARELO__"})
    EXPECT_NE(scripts.value()[0].find(global), std::string::npos) << global;

  services.pop_back();
  EXPECT_FALSE(page_scripts(package.value(), services, kKey).ok());
}

// A command of a service run as the bridge runs it, on this thread; its answer or its failure.
package::Result<Answer> run_command(const Service& service, std::string_view name, Json args,
                                    AppContext& app) {
  // Finds the command by its exact name among the service's commands.
  const auto command = std::find_if(service.commands.begin(), service.commands.end(),
                                    [&](const Command& c) { return c.name == name; });
  EXPECT_NE(command, service.commands.end()) << name;
  std::optional<package::Result<Answer>> answer;
  // The callback stores the result. Nothing here waits, so the command must answer before run
  // returns, or the check below fails.
  command->run(CommandCall{std::move(args), app},
               [&](package::Result<Answer> result) { answer.emplace(std::move(result)); });
  EXPECT_TRUE(answer.has_value()) << name << " did not answer";
  return std::move(*answer);
}

// A page that opens files line by line and never reads them to the end holds at most a bounded
// number of them; a new page in the window lets go of them all.
TEST(FileService, OpenLineReadersAreBoundedAndGoWithThePage) {
  auto package = package::build_package(package::embedded_file_table());
  ASSERT_TRUE(package.ok());
  package::testing::TempDir dir;
  const std::filesystem::path file = dir.write("lines.txt", "one\ntwo\n");
  // The file has to be inside the package's file scope before the service will open it.
  ASSERT_TRUE(package::allow_in_file_scope(package.value().permissions, file).ok());
  AppContext app{package.value()};
  const Service fs = services::file_service();
  const Json open_args = {{"path", file.string()}};

  // Keeps each open reader's rid. Thirty-two opens fill the limit.
  std::vector<std::uint64_t> open;
  for (int i = 0; i < 32; ++i) {
    auto rid = run_command(fs, package::commands::kFsReadTextFileLines, open_args, app);
    ASSERT_TRUE(rid.ok()) << i << ": " << rid.error().message;
    open.push_back(rid.value().json.get<std::uint64_t>());
  }
  // A 33rd open is refused, with a message that names the limit.
  auto refused = run_command(fs, package::commands::kFsReadTextFileLines, open_args, app);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "32 files are already open line by line: read one to its end first");
  // Reading one to its end makes room for another.
  const Json next_args = {{"rid", open.back()}};
  for (const Json& line : {Json("one"), Json("two"), Json(nullptr)})
    EXPECT_EQ(run_command(fs, package::commands::kFsReadTextFileLinesNext, next_args, app).value().json,
              line);
  ASSERT_TRUE(run_command(fs, package::commands::kFsReadTextFileLines, open_args, app).ok());

  // on_new_page drops every open reader. The first rid no longer resolves, and 32 new opens all
  // succeed, which shows every slot was freed.
  ASSERT_TRUE(fs.on_new_page);
  fs.on_new_page();
  auto gone = run_command(fs, package::commands::kFsReadTextFileLinesNext, {{"rid", open.front()}}, app);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message, "no file is open under the number " + std::to_string(open.front()));
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(run_command(fs, package::commands::kFsReadTextFileLines, open_args, app).ok()) << i;
}

// Three workers share 100 tasks. The latch waits for all of them, and none may run on the thread
// that posted it.
TEST(TaskPool, RunsEveryTaskOffTheCallersThread) {
  std::atomic<int> on_caller = 0;
  std::latch done(100);
  const auto caller = std::this_thread::get_id();
  TaskPool pool(3);
  for (int i = 0; i < 100; ++i)
    pool.post([&] {
      if (std::this_thread::get_id() == caller) ++on_caller;
      done.count_down();
    });
  done.wait();
  EXPECT_EQ(on_caller, 0);
}

// Closing the window ends the program even while a command waits for a read that nothing
// answers: the pool drops what has not begun and leaves the waiting task to end on its own.
TEST(TaskPool, ItsEndDoesNotWaitForATaskThatNeverEnds) {
  // The pipe gives the first task a read that blocks until the test writes to it.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::latch begun(1);
  // ended is shared with the task, so it stays valid after the pool is gone while the task still
  // runs.
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> waiting_ended = ended->get_future();
  std::atomic<bool> queued_ran = false;
  // The queued task holds this pointer only through its capture, so the pointer's expiry shows
  // that the task was destroyed.
  auto queued_holds = std::make_shared<int>(0);
  std::weak_ptr<int> queued_held = queued_holds;
  {
    // There is one worker, so the second task can only wait in the queue behind the blocked first
    // one.
    TaskPool pool(1, std::chrono::milliseconds(100));
    pool.post([&, ended, read_end = pipe_ends[0]] {
      begun.count_down();
      char byte;
      // Blocks until the test writes, long after the pool is gone.
      EXPECT_EQ(::read(read_end, &byte, 1), 1);
      ended->set_value();
    });
    pool.post([&queued_ran, holds = std::move(queued_holds)] { queued_ran = true; });
    // The pool ends only after the first task has begun. This makes sure that task is the running
    // one and the second is the queued one.
    begun.wait();
  }
  // The pool's end returned while the read still blocks. The queued task never ran, and it was
  // already destroyed.
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(queued_held.expired());  // dropped, on the thread that ended the pool
  // Only now does the read return, so the first task finishes after its pool is gone.
  ASSERT_EQ(::write(pipe_ends[1], "x", 1), 1);
  waiting_ended.wait();
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// The WebKit objects a command carries to the pool are released on the main loop, whichever
// thread lets go of them last.
TEST(MainThread, ASharedValueIsDestroyedOnTheMainLoop) {
  // Marker records the thread it is destroyed on and quits the loop. The move constructor nulls
  // the source, so the moved-from temporary's destructor does nothing.
  struct Marker {
    std::thread::id* destroyed_on;
    GMainLoop* loop;
    Marker(std::thread::id* on, GMainLoop* l) : destroyed_on(on), loop(l) {}
    Marker(Marker&& other) noexcept
        : destroyed_on(std::exchange(other.destroyed_on, nullptr)), loop(other.loop) {}
    ~Marker() {
      if (!destroyed_on) return;
      *destroyed_on = std::this_thread::get_id();
      g_main_loop_quit(loop);
    }
  };
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread::id destroyed_on;
  // Only the last owner's release, which happens on thread other, should lead to destruction. That
  // destruction must then happen on this thread, which runs the loop.
  std::shared_ptr<Marker> shared = released_on_main(Marker(&destroyed_on, loop));
  std::thread other([last = std::move(shared)]() mutable { last.reset(); });
  // Runs until Marker's destructor quits the loop. If destruction never reaches the loop, the test
  // hangs here.
  g_main_loop_run(loop);
  other.join();
  EXPECT_EQ(destroyed_on, std::this_thread::get_id());
  g_main_loop_unref(loop);
}

}  // namespace
}  // namespace yarelo::shell
