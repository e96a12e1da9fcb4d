#pragma once

#include "platform/ini_file.h"
#include "skins/options.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

// user.ini (user true) or skin.ini (user false) of a skin folder.
std::filesystem::path skinSettingsFile(const std::filesystem::path& skinFolder, bool user);

// The chosen settings file of a skin folder, first made as a copy of the other one when it is
// missing; empty, with one warning line, when neither is there or the copy fails.
std::filesystem::path skinSettingsToRead(const std::filesystem::path& skinFolder, bool user);

// The options of one kind that the file holds and that are usable, in the order they apply.
// Keys that are missing or empty give nothing; a value that does not convert or lies outside
// its range gives nothing, with one warning line. An empty AnimateSilence turns the animation
// off rather than keeping it on.
std::vector<std::pair<Setting, int>> readOptions(const IniDocument& file, OptionFile kind);

// Writes every option of that kind; keys already in the file are rewritten where they stand,
// the others follow in the table's order. While the opacity cycles, the stored opacity is 255:
// the slider then only shows a moment of the cycle.
void writeOptions(IniDocument& file, OptionFile kind, const Options& options);

// The skin path stored as Skin, from the page's changeskin value ("skins\Brivex\Red\" gives
// "Brivex\Red\").
std::string skinPathFromPage(std::string_view changeskin);

} // namespace sorvane
