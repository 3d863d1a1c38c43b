// qo-drawcheck's pieces: the drawing sequences, the dump format, the
// comparison of two dumps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/state.h"

namespace qo::drawcheck {

inline constexpr int Width = BoardWidth;
inline constexpr int Height = BoardHeight;

// What a sequence's meta holds, for the text cells it is measured by.
enum class Kind : std::uint32_t { Exact = 0, Text = 1, Board = 2, Panel = 3, Glyphs = 4 };

struct Result {
  std::string name;
  Kind kind = Kind::Exact;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, Width x Height
  std::vector<std::int32_t> meta;     // what the comparison of its kind needs
};

// Glyph slots leave room around each cell, so that a cell larger than asked
// shows.
inline constexpr int SlotMargin = 3;

// Runs every sequence on the drawing backend linked in (sequences.cpp).
std::vector<Result> RunAll();

// The dump file (dump_format.cpp): written with a report of how many
// sequences it holds; read back, false when it is no dump or cut short.
bool WriteDump(const char* path, const std::vector<Result>& results);
bool LoadDump(const char* path, std::vector<Result>* results);

// Compares two dumps; 0 when they agree (compare.cpp).
int Compare(const char* pathA, const char* pathB);
// Shows glyph `code` of glyph sequence `name` from both dumps.
int ShowGlyph(const char* pathA, const char* pathB, const std::string& name, int code);

}  // namespace qo::drawcheck
