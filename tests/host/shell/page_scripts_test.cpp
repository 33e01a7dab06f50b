/*
 * Checks how page_scripts builds the scripts a page gets at start from a package and a list of
 * services. The global API script, which carries the invoke key, comes first. The services'
 * members of the global API object follow, in the order the package lists them, and the services'
 * own page scripts come last. It also checks that a script found on only one side fails, what
 * api_object_script and own_script wrap around their text, and the page_script_calls helpers,
 * which read each invoke call's literal command and check it against a service's declared
 * commands.
 */
#include "shell/page_scripts.h"

#include <gtest/gtest.h>

#include "named_service.h"
#include "shell/page_script_calls.h"
#include "yarelo/package/config.h"

namespace yarelo::shell {
namespace {

using testing::named;

// A fixed invoke key that the tests pass to page_scripts and then look for, JSON-encoded, in the
// global script.
constexpr std::string_view kKey = "rB7]wTzMk{0a#h2>9.Qe";

// A package that lists the global API object's script and those of the four services of these
// tests, whichever the program has.
package::ApplicationPackage listing_four_services() {
  // The package is built from the embedded file table, and only its listing of global API scripts
  // is replaced below.
  auto package = package::build_package(package::embedded_file_table());
  EXPECT_TRUE(package.ok());
  package.value().global_api_scripts = {{"global-api"}, {"dialog"}, {"fs"}, {"log"}, {"process"}};
  return std::move(package.value());
}

// The services arrive as log, process, dialog, fs, but the package lists dialog, fs, log, process.
// The expected output is the global script, the four members in the package's order, and then
// dialog's own script.
TEST(PageScripts, TheGlobalsFirstThenTheServicesInThePackagesOrderThenTheirOwnScripts) {
  const package::ApplicationPackage package = listing_four_services();
  std::vector<Service> services{named("log", "L"), named("process", "P"), named("dialog", "D"),
                                named("fs", "F")};
  // services[2] is dialog, so ALERT is its own script and must come after every member script.
  services[2].page_script = "ALERT";
  auto scripts = page_scripts(package, services, kKey);
  ASSERT_TRUE(scripts.ok()) << scripts.error().message;
  // One global script, four members and one own script make 6.
  ASSERT_EQ(scripts.value().size(), 6u);
  EXPECT_EQ(scripts.value()[0], global_api_script(kKey));
  EXPECT_EQ(std::vector<std::string>(scripts.value().begin() + 1, scripts.value().end()),
            (std::vector<std::string>{api_object_script("dialog", "D"), api_object_script("fs", "F"),
                                      api_object_script("log", "L"), api_object_script("process", "P"),
                                      own_script("ALERT")}));
  // The key must appear JSON-encoded, so a key holding quotes or brackets still forms a valid
  // string literal in the script.
  EXPECT_NE(scripts.value()[0].find(Json(std::string(kKey)).dump()), std::string::npos);
  for (const char* global : {"__YARELO_IPC__", "__YARELO_INTERNALS__", "__YARELO__"})
    EXPECT_NE(scripts.value()[0].find(global), std::string::npos) << global;

  // Dropping fs leaves the package's fs listing with no provider, which must fail.
  services.pop_back();
  EXPECT_FALSE(page_scripts(package, services, kKey).ok());
}

// Nothing is dropped without a word: a script that the package lists and no service provides, and
// a service's API script that the package does not list, fail the start.
TEST(PageScripts, AScriptOnOneSideOnlyFailsTheStart) {
  const package::ApplicationPackage package = listing_four_services();
  const std::vector<Service> listed{named("log", "L"), named("process", "P"), named("dialog", "D"),
                                    named("fs", "F")};
  // Each case gives a list of services and the exact error message expected, or an empty message
  // where the scripts must be made.
  struct Case {
    std::vector<Service> services;
    std::string error;  // empty: the scripts are made
  };
  // In order, the cases are: fs missing; fs present but with an empty API object, which counts as
  // not providing it; an extra service clock whose script the package does not list; and an extra
  // service quiet with no API object, which passes.
  std::vector<Case> cases{
      {{listed[0], listed[1], listed[2]}, "no service provides the page script fs"},
      {{listed[0], listed[1], listed[2], named("fs", "")}, "no service provides the page script fs"},
      {{listed[0], listed[1], listed[2], listed[3], named("clock", "C")},
       "the package lists no page script of the service clock"},
      // A service that attaches nothing to the global API object needs no listing.
      {{listed[0], listed[1], listed[2], listed[3], named("quiet", "")}, ""},
  };
  // Only the last, passing case gets an own script, so that its check can find that script at the
  // end of the output.
  cases.back().services.back().page_script = "OWN";
  for (const Case& c : cases) {
    auto scripts = page_scripts(package, c.services, kKey);
    if (c.error.empty()) {
      ASSERT_TRUE(scripts.ok()) << scripts.error().message;
      EXPECT_EQ(scripts.value().back(), own_script("OWN"));
    } else {
      ASSERT_FALSE(scripts.ok()) << c.error;
      EXPECT_EQ(scripts.error().message, c.error);
    }
  }
}

// Each script has the bridge's invoke; a member is frozen under its service's name.
TEST(PageScripts, AServicesScriptsHaveInvokeAndItsMemberItsName) {
  // The member text is wrapped as given. The checks look for the invoke binding, a defineProperty
  // on window.__YARELO__ under the service's name, and the text frozen with Object.freeze.
  const std::string member = api_object_script("fs", "{ exists: (path) => invoke('fs|exists', { path }) }");
  EXPECT_NE(member.find("const invoke = window.__YARELO_INTERNALS__.invoke;"), std::string::npos) << member;
  EXPECT_NE(member.find(R"(Object.defineProperty(window.__YARELO__, "fs", {)"), std::string::npos) << member;
  EXPECT_NE(member.find("Object.freeze({ exists: (path) => invoke('fs|exists', { path }) })"),
            std::string::npos)
      << member;
  // own_script puts the invoke binding directly before the script text, with one newline between
  // them.
  const std::string own = own_script("window.alert = null;");
  EXPECT_NE(own.find("const invoke = window.__YARELO_INTERNALS__.invoke;\nwindow.alert = null;"),
            std::string::npos)
      << own;
}

// for_each_call reports each command named by a single-quoted literal and returns false when an
// invoke call has no such literal. For "invoke('a|b'); invoke(\"c|d\")" it reports a|b and returns
// false, because a double-quoted command does not count. An unterminated quote reports nothing and
// returns false. A script that mentions invoke without calling it reports nothing and returns
// true.
TEST(PageScriptCalls, EachCallNamesItsCommandAsALiteral) {
  struct Case {
    std::string_view script;
    std::vector<std::string_view> calls;
    bool literal;
  };
  const Case cases[] = {
      {"", {}, true},
      {"const invoke = window.__YARELO_INTERNALS__.invoke; Object.freeze({ invoke });", {}, true},
      {"invoke('fs|exists', { path })", {"fs|exists"}, true},
      {"a(); invoke('a|b'); b(invoke('c|d', {}))", {"a|b", "c|d"}, true},
      {"invoke(name, {})", {}, false},
      {"invoke('a|b'); invoke(\"c|d\")", {"a|b"}, false},
      {"invoke('fs|exists", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> calls;
    EXPECT_EQ(for_each_call(c.script, [&](std::string_view command) { calls.push_back(command); }), c.literal)
        << c.script;
    EXPECT_EQ(calls, c.calls) << c.script;
  }
}

// calls_only_commands_of passes only when every invoke call names, as a literal, a command
// declared for that service. A misspelled name, an undeclared name, another service's command or a
// non-literal each fail.
TEST(PageScriptCalls, AServicesScriptMayCallOnlyItsOwnDeclaredCommands) {
  struct Case {
    std::string_view service;
    std::string_view script;
    bool passes;
  };
  const Case cases[] = {
      {"fs", "invoke('fs|read_file', { path }); invoke('fs|exists', { path })", true},
      {"dialog", "invoke('dialog|open', options)", true},
      {"fs", "invoke('fs|read_fil', { path })", false},    // drifted from its declaration
      {"fs", "invoke('fs|write_file', { path })", false},  // never declared
      {"fs", "invoke('dialog|open', options)", false},     // another service's
      {"fs", "invoke(command, { path })", false},          // not a literal
  };
  for (const Case& c : cases) EXPECT_EQ(calls_only_commands_of(c.service, c.script), c.passes) << c.script;
}

}  // namespace
}  // namespace yarelo::shell
