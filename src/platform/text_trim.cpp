/*
 * Cuts the blanks off both ends of a view; text made of blanks alone ends up empty, and nothing is
 * copied.
 */
#include "platform/text_trim.h"

#include <algorithm>

namespace sorvane {

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
    const std::size_t last = text.find_last_not_of(blanks);
    text.remove_suffix(last == std::string_view::npos ? text.size() : text.size() - last - 1);
    return text;
}

} // namespace sorvane
