// How the text tests measure a text in a control: one line in the font the
// control draws with, against the room the control gives its text.
#pragma once

#include <windows.h>

#include <string>

// One text in one control, with the room the control gives it.
struct Measure {
  std::string window;
  std::u16string text;
  std::u16string face;
  SIZE extent{};
  SIZE room{};
  int missingGlyphs = 0;
};

// The text as one line in the control's font, and glyphs the font lacks.
Measure MeasureIn(HWND control, const std::u16string& text, UINT prefixFlag);

// The text quoted and padded to `columns` terminal columns, a CJK
// character taking two.
std::string Padded(const std::u16string& text, std::size_t columns);

// What a control draws its text into: a static its whole client area, a
// button the inside of its raised frame and focus rectangle (a radio button
// also less its round box), a closed combo box the field beside its arrow.
// `kind` is its window class without a version prefix.
SIZE RoomFor(HWND control, const std::string& kind);
