/*
 * AppBuilder keeps its registered services in a list ordered by registration. Registering a name
 * again drops the earlier entry and appends the new one. create makes a builder with a freshly
 * made 20-character invoke key and no services.
 */
#include "shell/builder.h"

#include <gtest/gtest.h>

#include "named_service.h"

namespace yarelo::shell {
namespace {

using testing::named;

constexpr std::string_view kKey = "rB7]wTzMk{0a#h2>9.Qe";

std::vector<std::string> names_of(const std::vector<Service>& services) {
  std::vector<std::string> out;
  for (const Service& s : services) out.push_back(s.name);
  return out;
}

TEST(AppBuilder, AddsServicesInTheirOrder) {
  AppBuilder builder{std::string(kKey)};
  builder.register_service(named("log", "a"));
  builder.register_service(named("process", "b"));
  builder.register_service(named("dialog", "c"));
  EXPECT_EQ(names_of(builder.services()), (std::vector<std::string>{"log", "process", "dialog"}));
}

TEST(AppBuilder, ASecondRegistrationReplacesTheFirstAndMovesToTheEnd) {
  AppBuilder builder{std::string(kKey)};
  builder.register_service(named("log", "first"));
  builder.register_service(named("process", "p"));
  builder.register_service(named("fs", "f"));
  builder.register_service(named("log", "second"));
  EXPECT_EQ(names_of(builder.services()), (std::vector<std::string>{"process", "fs", "log"}));
  // The last entry carries the second registration's api_object, so the earlier entry was replaced
  // rather than kept.
  EXPECT_EQ(builder.services().back().api_object, "second");
}

TEST(AppBuilder, EachBuilderHasAFreshKey) {
  auto first = AppBuilder::create();
  auto second = AppBuilder::create();
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value().invoke_key().size(), 20u);
  // Different keys from two calls show that each create makes its own key rather than sharing one.
  EXPECT_NE(first.value().invoke_key(), second.value().invoke_key());
  EXPECT_TRUE(first.value().services().empty());
}

}  // namespace
}  // namespace yarelo::shell
