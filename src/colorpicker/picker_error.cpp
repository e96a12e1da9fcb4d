/*
 * Builds the picker's exceptions and writes its warning lines.
 */
#include "colorpicker/picker_error.h"

#include <cstdio>

namespace sorvane {

// The base class comes first and copies source and description into the message; only then are
// they moved into the members.
PickerError::PickerError(int number, std::string source, std::string description)
    : std::runtime_error(source + ": " + description + " (" + std::to_string(number) + ")"),
      number_(number), source_(std::move(source)), description_(std::move(description)) {}

void refuseProperty(const char* source) {
    throw PickerError(kInvalidPropertyValue, source, "Invalid property value");
}

void pickerWarning(const std::string& text) {
    std::fprintf(stderr, "sorvane: warning: %s\n", text.c_str());
}

} // namespace sorvane
