#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace yarelo::package::commands {

// Every command that the page may call, as the bridge receives it: "<service>|<command>", the
// shell's own as "core:<module>|<command>". This list is where a command is declared: the
// permission set grants each one to the window `main`, code names one as "fs|read_file"_command,
// which compiles only for a command listed here, and each service's page scripts are checked
// against it when the service is compiled.
inline constexpr auto kDeclared = std::to_array<std::string_view>({
    // the shell's own
    "core:app|name",
    "core:app|version",
    "core:app|identifier",
    "core:window|title",
    "core:window|inner_size",
    "core:window|is_maximized",
    "core:window|toggle_maximize",
    // dialog
    "dialog|ask",
    "dialog|confirm",
    "dialog|message",
    "dialog|open",
    "dialog|save",
    // fs
    "fs|exists",
    "fs|read_dir",
    "fs|read_file",
    "fs|read_text_file",
    "fs|read_text_file_lines",
    "fs|read_text_file_lines_next",
    // log
    "log|log",
    // process
    "process|exit",
    "process|restart",
});

constexpr bool is_declared(std::string_view command) {
  return std::find(kDeclared.begin(), kDeclared.end(), command) != kDeclared.end();
}

// The service a command belongs to: what stands before its "|".
constexpr std::string_view service_of(std::string_view command) {
  return command.substr(0, command.find('|'));
}

static_assert(
    [] {
      for (std::size_t i = 0; i < kDeclared.size(); ++i)
        if (kDeclared[i].find('|') == std::string_view::npos ||
            std::find(kDeclared.begin() + i + 1, kDeclared.end(), kDeclared[i]) != kDeclared.end())
          return false;
      return true;
    }(),
    "each command is declared once, as <service>|<command>");

// A string literal as a template argument.
template <std::size_t N>
struct Literal {
  char text[N]{};
  consteval Literal(const char (&from)[N]) { std::copy_n(from, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A declared command's name: "fs|read_file"_command.
template <Literal name>
consteval std::string_view operator""_command() {
  static_assert(is_declared(name.view()), "the command is not declared in yarelo/package/commands.h");
  return name.view();
}

}  // namespace yarelo::package::commands
