// The console layout: the palette by role, the banner, the work area.
#pragma once

#include <cstdint>

namespace postsift {

inline constexpr std::uint8_t plainColor = 7;
inline constexpr std::uint8_t labelColor = 9;
inline constexpr std::uint8_t numberColor = 11;
inline constexpr std::uint8_t textHitColor = 12;
inline constexpr std::uint8_t valueColor = 14;
inline constexpr std::uint8_t hitColor = 15;
inline constexpr std::uint8_t blinkHitColor = 143;

// Rows of the layout.
inline constexpr int kStatusRow = 7;
inline constexpr int kWorkAreaFirstRow = 9;
inline constexpr int kWorkAreaLastRow = 24;
inline constexpr int kCompletionRow = 12;

void selectColor(std::uint8_t attribute);
void moveCursor(int column, int row);
// Clears the screen and writes the banner on row 1.
void showBanner();
// Blanks rows 9 to 24 (and columns 1 to 4 of row 25) in the current colour.
void clearWorkArea();

}  // namespace postsift
