#include <dlfcn.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "zvneighborhood/LibraryIdentification.h"

namespace {

std::string resolveText(const char* symbol) {
  void* library = dlopen(ZVNEIGHBORHOOD_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return "<library not loaded>";
  const auto* pointer = static_cast<const char* const*>(dlsym(library, symbol));
  const std::string text = pointer != nullptr ? *pointer : "<symbol not found>";
  dlclose(library);
  return text;
}

TEST(LibraryIdentification, VersionHasFourFields) {
  const std::string version = resolveText("libzvneighborhood_version");
  EXPECT_EQ(version, ZVNEIGHBORHOOD_EXPECTED_VERSION);
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
  EXPECT_EQ(version, libzvneighborhood_version);
}

TEST(LibraryIdentification, BuildDateHasTheCompilerDateForm) {
  const std::string date = resolveText("libzvneighborhood_build_date");
  EXPECT_EQ(date.size(), 11u);
  EXPECT_TRUE(std::regex_match(
      date, std::regex(R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12]\d|3[01]) \d{4})")))
      << date;
}

}  // namespace
