#pragma once

#include <string>

#include "shell/service.h"

namespace yarelo::testing {

// A service with nothing but its name and its API script.
inline shell::Service named(std::string name, std::string api_script) {
  shell::Service service;
  service.name = std::move(name);
  service.api_script = std::move(api_script);
  return service;
}

}  // namespace yarelo::testing
