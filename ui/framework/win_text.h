// Text inside the program is UTF-16 in std::u16string; Win32 takes wchar_t.
// The two meet only at the Win32 call, through these copies.
#pragma once

#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

inline std::wstring ToWide(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return text == nullptr ? std::u16string() : std::u16string(text, text + length);
}

inline std::u16string FromWide(const wchar_t* text) {
  return text == nullptr ? std::u16string()
                         : FromWide(text, std::wstring::traits_type::length(text));
}

inline std::u16string FromWide(const std::wstring& text) {
  return FromWide(text.data(), text.size());
}
