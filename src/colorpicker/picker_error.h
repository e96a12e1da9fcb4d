#pragma once

#include <stdexcept>
#include <string>

namespace sorvane {

// A refused property value or color of the picker classes, with the number, source and
// description callers have always been able to tell the refusals apart by.
class PickerError : public std::runtime_error {
public:
    PickerError(int number, std::string source, std::string description);

    int number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    int number_;
    std::string source_;
    std::string description_;
};

inline constexpr int kInvalidPropertyValue = 380;
inline constexpr int kInvalidOleColor = 1234;

// Error 380 from source.
[[noreturn]] void refuseProperty(const char* source);

// One warning line on standard error for bad input nobody is shown.
void pickerWarning(const std::string& text);

} // namespace sorvane
