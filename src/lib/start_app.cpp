#include "lib/start_app.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "lib/package_thread.h"
#include "services/logging/process_log.h"
#include "services/program_services.h"
#include "shell/builder.h"

namespace yarelo {
namespace {

constexpr std::string_view kTarget = "yarelo::start";

// On standard error, and in the log too once it runs: a windowed program's standard error is
// seldom seen.
int fatal(const std::string& message) {
  std::fprintf(stderr, "yarelo-tv-player: %s\n", message.c_str());
  std::fflush(stderr);
  services::log_error(kTarget, message);
  return FATAL_EXIT_CODE;
}

struct StartupThread {
  const package::EmbeddedFileTable* table;
  std::optional<package::Result<package::ApplicationPackage>> result;
};

void* startup_thread_body(void* data) {
  auto& thread = *static_cast<StartupThread*>(data);
  pthread_setname_np(pthread_self(), kStartupThreadName);
  thread.result.emplace(package_thread(*thread.table));
  return nullptr;
}

// Runs package_thread on a thread of its own with an 8 MiB stack and waits for it.
package::Result<package::Result<package::ApplicationPackage>> build_on_startup_thread(
    const package::EmbeddedFileTable& table) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, STARTUP_STACK_SIZE);
  StartupThread thread{&table, std::nullopt};
  pthread_t id{};
  if (error == 0) error = pthread_create(&id, &attributes, startup_thread_body, &thread);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return package::Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(error)};
  pthread_join(id, nullptr);
  return std::move(*thread.result);
}

}  // namespace

int start_app() {
  package::Result<shell::AppBuilder> created = shell::AppBuilder::create();
  if (!created) return fatal("running the application failed: " + created.error().message);
  shell::AppBuilder builder = std::move(created.value());
  for (shell::Service& service : services::program_services()) builder.register_service(std::move(service));
  builder.set_setup_hook([](shell::AppContext&) { return package::Status(); });

  const package::EmbeddedFileTable& table = package::embedded_file_table();
  auto built = build_on_startup_thread(table);
  if (!built) return fatal(built.error().message);
  if (!built.value()) {
    std::fprintf(stderr, "creating the generated application package failed\n");
    return FATAL_EXIT_CODE;
  }

  std::optional<shell::RunFailure> failure = std::move(builder).run(std::move(built.value().value()));
  if (!failure) return 0;
  return fatal(std::string(failure->stage == shell::RunFailure::Stage::Build
                               ? "running the application failed: "
                               : "setting the application up failed: ") +
               failure->error.message);
}

}  // namespace yarelo
