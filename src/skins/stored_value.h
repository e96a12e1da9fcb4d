#pragma once

#include "platform/ini_file.h"

#include <optional>
#include <string_view>

namespace sorvane {

// Integer text as the settings and skin files hold it: surrounding blanks allowed, a fraction
// rounds to the nearest integer (halves to even). Anything else, or a value beyond 32 bits,
// gives nothing.
std::optional<long> parseStoredInteger(std::string_view text);

// The store-if-present rule for one key: an empty or missing value gives nothing silently, so
// the control keeps what it shows; a value that does not convert or lies outside min..max gives
// nothing too, with one warning line naming the file and key.
std::optional<long> readStoredInteger(const IniDocument& file, std::string_view section,
                                      std::string_view key, long min, long max);

} // namespace sorvane
