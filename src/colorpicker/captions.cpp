/*
 * Adjusts the closing punctuation of captions and chooses and marks their access keys.
 * accessKeyPositions looks at all captions together, so that keys differ while free letters last;
 * each position then goes with its caption to withAccessKey, and withoutAccessKey undoes the
 * marking. Text is handled byte by byte and only ASCII letters become keys, so multi-byte UTF-8
 * characters pass through whole.
 */
#include "colorpicker/captions.h"

#include <set>

namespace sorvane {

namespace {

// Folding case makes "a" and "A" the same key; '\0' means the character cannot be a key.
char upperLetter(char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return c >= 'A' && c <= 'Z' ? c : '\0';
}

} // namespace

std::string withColon(std::string_view text) {
    std::string result(text);
    if (result.empty() || result.back() != ':') {
        result += ':';
    }
    return result;
}

std::string withoutColon(std::string_view text) {
    if (!text.empty() && text.back() == ':') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string withFullStop(std::string_view text) {
    std::string result(text);
    if (result.empty() || result.back() != '.') {
        result += '.';
    }
    return result;
}

std::vector<std::size_t> accessKeyPositions(const std::vector<std::string>& captions) {
    // Earlier captions have first choice: "Red", "Green", "Reset" give positions 0, 0 and 1, as R
    // is taken by then and E is not.
    std::set<char> used;
    std::vector<std::size_t> positions;
    for (const std::string& caption : captions) {
        std::size_t chosen = std::string::npos;
        std::size_t first = std::string::npos;
        for (std::size_t i = 0; i < caption.size(); ++i) {
            const char letter = upperLetter(caption[i]);
            if (letter == '\0') {
                continue;
            }
            if (first == std::string::npos) {
                first = i;
            }
            if (used.count(letter) == 0) {
                chosen = i;
                break;
            }
        }
        // With all its letters taken, the caption shares the key of its first letter. Without a
        // letter, first is npos as well and nothing is reserved.
        if (chosen == std::string::npos) {
            chosen = first;
        }
        if (chosen != std::string::npos) {
            used.insert(upperLetter(caption[chosen]));
        }
        positions.push_back(chosen);
    }
    return positions;
}

std::string withAccessKey(std::string_view caption, std::size_t position) {
    std::string marked;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // No index equals npos, so a caption without a key gets no marker. For "a_b" with position
        // 2 the result is "a___b".
        if (i == position) {
            marked += '_';
        }
        marked += caption[i];
        if (caption[i] == '_') {
            marked += '_';
        }
    }
    return marked;
}

std::string withoutAccessKey(std::string_view marked) {
    std::string plain;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        // Pairs are read from the left: in "a___b" the first two underscores give one, and the
        // third is the marker and is dropped.
        if (marked[i] == '_') {
            if (i + 1 < marked.size() && marked[i + 1] == '_') {
                plain += '_';
                ++i;
            }
            continue;
        }
        plain += marked[i];
    }
    return plain;
}

} // namespace sorvane
