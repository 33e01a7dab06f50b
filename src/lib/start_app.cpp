#include "lib/start_app.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "lib/package_thread.h"
#include "services/program_services.h"
#include "shell/builder.h"
#include "support/logger.h"

namespace yarelo {
namespace {

constexpr std::string_view kTarget = "yarelo::start";

// On standard error, and in the log too once it runs: a windowed program's standard error is
// seldom seen.
int fatal(const std::string& message) {
  std::fprintf(stderr, "yarelo-tv-player: %s\n", message.c_str());
  std::fflush(stderr);
  log_error(kTarget, message);
  return FATAL_EXIT_CODE;
}

void* run_body(void* body) {
  pthread_setname_np(pthread_self(), kStartupThreadName);
  (*static_cast<std::function<void()>*>(body))();
  return nullptr;
}

// Runs `body` on a thread of its own with an 8 MiB stack and waits for it; fails only when the
// thread cannot be created.
Status run_on_startup_thread(std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, STARTUP_STACK_SIZE);
  pthread_t id{};
  if (error == 0) error = pthread_create(&id, &attributes, run_body, &body);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(error)};
  pthread_join(id, nullptr);
  return {};
}

}  // namespace

int start_app() {
  Result<shell::AppBuilder> created = shell::AppBuilder::create();
  if (!created) return fatal("running the application failed: " + created.error().message);
  shell::AppBuilder builder = std::move(created.value());
  for (shell::Service& service : services::program_services()) builder.register_service(std::move(service));
  builder.set_setup_hook([](shell::AppContext&) { return Status(); });

  const package::EmbeddedFileTable& table = package::embedded_file_table();
  Result<package::ApplicationPackage> built = Error{"the start-up thread did not run"};
  Status ran = run_on_startup_thread([&] { built = package_thread(table); });
  if (!ran) return fatal(ran.error().message);
  if (!built) {
    std::fprintf(stderr, "creating the generated application package failed\n");
    return FATAL_EXIT_CODE;
  }

  std::optional<shell::RunFailure> failure = std::move(builder).run(std::move(built.value()));
  if (!failure) return 0;
  return fatal(std::string(failure->stage == shell::RunFailure::Stage::Build
                               ? "running the application failed: "
                               : "setting the application up failed: ") +
               failure->error.message);
}

}  // namespace yarelo
