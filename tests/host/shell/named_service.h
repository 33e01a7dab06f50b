#pragma once

#include <string>

#include "shell/service.h"

namespace yarelo::testing {

// A service with nothing but its name and its member of the global API object.
inline shell::Service named(std::string name, std::string api_object) {
  shell::Service service;
  service.name = std::move(name);
  service.api_object = std::move(api_object);
  return service;
}

}  // namespace yarelo::testing
