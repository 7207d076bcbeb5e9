/*
 * Checks the version and build date texts that the shared library exports. The symbols are looked
 * up at run time through dlopen and dlsym, compared with the same variables reached through the
 * header, and tested for their form by two small parsers. The parsers are themselves tested on
 * good and bad texts. ZVNEIGHBORHOOD_LIBRARY_FILE and ZVNEIGHBORHOOD_EXPECTED_VERSION must be
 * defined when this is compiled.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "zvneighborhood/LibraryIdentification.h"

namespace {

std::string resolveText(const char* symbol) {
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so the test cannot
  // pass by loading a copy of its own.
  void* library = dlopen(ZVNEIGHBORHOOD_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return "<library not loaded>";
  // dlsym returns the address of the exported pointer variable, not the text, hence the extra
  // level of indirection. The text is copied before the handle is closed.
  const auto* pointer = static_cast<const char* const*>(dlsym(library, symbol));
  const std::string text = pointer != nullptr ? *pointer : "<symbol not found>";
  dlclose(library);
  return text;
}

// std::isdigit is undefined for negative values, which a plain char may hold, so the character is
// converted first.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Four nonempty runs of decimal digits joined by dots.
bool isFourFieldVersion(const std::string& text) {
  std::size_t fields = 0;
  std::size_t digits = 0;
  // The added dot closes the last field, so it needs no code after the loop. An empty text or one
  // ending in a dot then meets a dot with no digits before it and is refused.
  for (char c : text + ".") {
    if (isDigit(c)) {
      ++digits;
    } else if (c == '.' && digits > 0) {
      ++fields;
      digits = 0;
    } else {
      return false;
    }
  }
  return fields == 4;
}

// "Mmm dd yyyy" with the day right-aligned in two characters.
bool isCompilerDate(const std::string& text) {
  static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The length is tested first, which makes all the fixed positions read below valid.
  if (text.size() != 11 || text[3] != ' ' || text[6] != ' ') return false;
  const std::size_t month = std::string(kMonths).find(text.substr(0, 3));
  // A match must start on a month boundary: "anF" is found at position 1 and refused, while "Feb"
  // is found at 3.
  if (month == std::string::npos || month % 3 != 0) return false;
  // Either a space and 1 to 9, or two digits from 10 to 31. "05" fails both forms because of its
  // leading zero, and "32" fails the last condition.
  const bool dayOk = (text[4] == ' ' && text[5] >= '1' && text[5] <= '9') ||
                     (text[4] >= '1' && text[4] <= '3' && isDigit(text[5]) &&
                      (text[4] != '3' || text[5] <= '1'));
  return dayOk && isDigit(text[7]) && isDigit(text[8]) && isDigit(text[9]) && isDigit(text[10]);
}

TEST(LibraryIdentification, VersionHasFourFields) {
  const std::string version = resolveText("libzvneighborhood_version");
  EXPECT_EQ(version, ZVNEIGHBORHOOD_EXPECTED_VERSION);
  EXPECT_TRUE(isFourFieldVersion(version)) << version;
  EXPECT_EQ(version, libzvneighborhood_version);
}

TEST(LibraryIdentification, BuildDateHasTheCompilerDateForm) {
  const std::string date = resolveText("libzvneighborhood_build_date");
  EXPECT_TRUE(isCompilerDate(date)) << date;
  EXPECT_EQ(date, libzvneighborhood_build_date);
}

// The checks themselves, on texts of both forms and near misses.
TEST(LibraryIdentification, FormChecksTellGoodFromBad) {
  EXPECT_TRUE(isFourFieldVersion("1.0.0.0"));
  EXPECT_TRUE(isFourFieldVersion("12.3.40.567"));
  for (const char* bad : {"1.0.0", "1.0.0.0.0", "1..0.0", "1.0.0.x", "", "1.0.0.0."}) {
    EXPECT_FALSE(isFourFieldVersion(bad)) << bad;
  }
  EXPECT_TRUE(isCompilerDate("Dec 22 2026"));
  EXPECT_TRUE(isCompilerDate("Jan  5 2027"));
  for (const char* bad : {"Jan 05 2027", "Jan 5 2027", "Foo 12 2026", "Dec 32 2026",
                          "anJ 12 2026", "Dec  0 2026"}) {
    EXPECT_FALSE(isCompilerDate(bad)) << bad;
  }
}

}  // namespace
