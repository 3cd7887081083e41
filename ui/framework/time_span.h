// Wall-clock time in whole seconds and the span between two such times.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// An old macro of windows.h would rename CTime::GetCurrentTime.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

class CTimeSpan {
 public:
  explicit CTimeSpan(std::int64_t seconds = 0) : m_seconds(seconds) {}
  std::int64_t GetTotalSeconds() const { return m_seconds; }
  // Within the hour and within the minute.
  int GetMinutes() const { return static_cast<int>(m_seconds / 60 % 60); }
  int GetSeconds() const { return static_cast<int>(m_seconds % 60); }
  // %M and %S as two digits each, %% as "%"; other text as it is.
  std::u16string Format(const std::u16string& format) const;

 private:
  std::int64_t m_seconds;
};

class CTime {
 public:
  explicit CTime(std::int64_t seconds = 0) : m_seconds(seconds) {}
  // From the application's desktop, so tests can set the clock.
  static CTime GetCurrentTime();
  std::int64_t GetTime() const { return m_seconds; }
  CTimeSpan operator-(const CTime& earlier) const {
    return CTimeSpan(m_seconds - earlier.m_seconds);
  }

 private:
  std::int64_t m_seconds;
};
