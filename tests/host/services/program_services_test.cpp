/*
 * Cross-checks the command names of the shell and of each program service against the package's
 * grants. No name may be declared twice, the grants must match the declared names exactly, and
 * each command must name its own service. Every command that a service's page scripts call must be
 * allowed for the main window on the private origin. Each service with an API object must have its
 * global API script listed by the package.
 */
#include "services/program_services.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "shell/core_commands.h"
#include "shell/page_script_calls.h"
#include "shell/page_scripts.h"
#include "yarelo/package/commands.h"
#include "yarelo/package/config.h"
#include "yarelo/package/private_origin.h"

namespace yarelo::services {
namespace {

using shell::Command;
using shell::Service;

package::ApplicationPackage built_package() {
  auto package = package::build_package(package::embedded_file_table());
  EXPECT_TRUE(package.ok());
  return std::move(package.value());
}

// Every command that the shell and the program's services have is granted, and nothing else is.
TEST(Grants, ThePermissionSetGrantsExactlyTheCommandsOfTheShellAndTheServices) {
  // Maps each command name to a label of its owner for the failure messages below. emplace returns
  // false for a name already present, which the expectation reports as a duplicate.
  std::map<std::string, std::string> owners;
  for (const Command& command : shell::core_commands())
    EXPECT_TRUE(owners.emplace(command.name, "the shell").second)
        << "two commands are named " << command.name;
  for (const Service& service : program_services())
    for (const Command& command : service.commands)
      EXPECT_TRUE(owners.emplace(command.name, "the " + service.name + " service").second)
          << "two commands are named " << command.name;
  const std::set<std::string> granted(package::granted_commands().begin(), package::granted_commands().end());
  // Equal sizes mean that granted_commands holds no name twice.
  EXPECT_EQ(granted.size(), package::granted_commands().size());
  for (const auto& [command, owner] : owners)
    EXPECT_TRUE(granted.contains(command))
        << owner << " has the command " << command << ", which is not granted";
  // Together with the loop above, this makes the granted set and the declared names equal in both
  // directions.
  for (const std::string& command : granted)
    EXPECT_TRUE(owners.contains(command))
        << command << " is granted, but neither the shell nor a service of the program has it";
}

TEST(Grants, EachServiceNamesItsCommandsAfterItself) {
  for (const Service& service : program_services())
    for (const Command& command : service.commands)
      EXPECT_EQ(package::commands::service_of(command.name), service.name) << command.name;
}

// A page script's call of a command that is not granted is refused by the bridge at run time.
TEST(Grants, EveryCommandThatAPageScriptCallsIsGranted) {
  const package::ApplicationPackage package = built_package();
  for (const Service& service : program_services())
    for (const std::string& script : {service.api_object, service.page_script}) {
      // for_each_call hands each command named in the script to the callback. It returns false
      // when a call names its command otherwise than as a literal invoke('<command>', …), and such
      // a command could not be checked here.
      const bool literal = shell::for_each_call(script, [&](std::string_view command) {
        EXPECT_TRUE(package::is_command_allowed(package.permissions, command, package::kMainWindowLabel,
                                                package::kPrivateOrigin))
            << "a page script of the " << service.name << " service calls " << command
            << ", which is not granted";
      });
      EXPECT_TRUE(literal) << "a page script of the " << service.name
                           << " service names a command otherwise than as invoke('<command>', …)";
    }
}

// The start fails for a service whose member of the global API object the package does not list,
// which the page would otherwise go without.
TEST(PageScripts, ThePackageListsTheApiScriptOfEachServiceOfTheProgram) {
  const package::ApplicationPackage package = built_package();
  const std::vector<Service> services = program_services();
  auto scripts = shell::page_scripts(package, services, "rB7]wTzMk{0a#h2>9.Qe");
  ASSERT_TRUE(scripts.ok()) << scripts.error().message;
  std::vector<std::string_view> listed;
  for (const package::GlobalApiScript& script : package.global_api_scripts) listed.push_back(script.name);
  for (const Service& service : services) {
    // A service without an API object adds no member to the global object, so it needs no listed
    // script.
    if (service.api_object.empty()) continue;
    EXPECT_NE(std::find(listed.begin(), listed.end(), service.name), listed.end()) << service.name;
  }
}

}  // namespace
}  // namespace yarelo::services
