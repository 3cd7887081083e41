#include "batch_runs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>

#include "console.h"
#include "exit_codes.h"
#include "fit_width.h"
#include "progress_figures.h"
#include "shown_text.h"
#include "text.h"

namespace {

std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text += std::string(width - text.size(), ' ');
  return text;
}

// A text in lines of at most `columns`, broken at spaces; a word longer than
// a line loses its middle.
std::vector<std::string> WrappedAtSpaces(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find(' ', from);
    if (end == std::string::npos) end = text.size();
    const std::string word = CutMiddle(text.substr(from, end - from), columns);
    if (!line.empty() && DisplayColumns(line) + 1 + DisplayColumns(word) > columns) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    from = end + 1;
  }
  lines.push_back(line);
  return lines;
}

}  // namespace

Milliseconds DeviceRun::Duration() const {
  const auto end = finished ? endedSteady : std::chrono::steady_clock::now();
  return std::chrono::duration_cast<Milliseconds>(end - startedSteady);
}

std::string FolderNameForPort(const std::string& port) {
  std::string name = port;
  if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
  if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "port" + name;
  // Windows keeps these names for its devices, whatever follows a dot: no
  // folder may have one, on any system the logs may be copied to.
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool numbered = stem.size() == 4 &&
                        (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                        stem[3] >= '1' && stem[3] <= '9';
  if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") name += "_";
  return name;
}

namespace {

char Folded(char c, bool ignoreCase) {
  return ignoreCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The set at pattern[at] (just past '['): whether `c` is in it, and where
// the pattern goes on after its ']'; npos for a set without its end.
std::size_t MatchSet(const std::string& pattern, std::size_t at, char c, bool ignoreCase,
                     bool& matched) {
  const bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
  if (negated) ++at;
  bool found = false;
  for (bool first = true; at < pattern.size() && (first || pattern[at] != ']'); first = false) {
    const char low = Folded(pattern[at], ignoreCase);
    char high = low;
    if (at + 2 < pattern.size() && pattern[at + 1] == '-' && pattern[at + 2] != ']') {
      high = Folded(pattern[at + 2], ignoreCase);
      at += 2;
    }
    if (c >= low && c <= high) found = true;
    ++at;
  }
  if (at >= pattern.size()) return std::string::npos;
  matched = found != negated;
  return at + 1;
}

}  // namespace

bool MatchesPortPattern(const std::string& name, const std::string& pattern, bool ignoreCase) {
  // The classic walk with one point to go back to after a '*'.
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t starP = std::string::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    const char c = Folded(name[n], ignoreCase);
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      if (pattern[p] == '?') {
        ++p;
        ++n;
        continue;
      }
      if (pattern[p] == '[') {
        bool matched = false;
        const std::size_t next = MatchSet(pattern, p + 1, c, ignoreCase, matched);
        if (next != std::string::npos && matched) {
          p = next;
          ++n;
          continue;
        }
        if (next == std::string::npos && c == '[') {  // a lone '[' is itself
          ++p;
          ++n;
          continue;
        }
      } else if (Folded(pattern[p], ignoreCase) == c) {
        ++p;
        ++n;
        continue;
      }
    }
    if (starP == std::string::npos) return false;
    p = starP + 1;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string RowText(const DeviceRun& run, std::size_t portWidth, bool withBar) {
  const std::string port = Pad(run.port, portWidth) + "  ";
  if (!run.finished) {
    if (run.snapshot.phase == UpdatePhase::kIdle) return port + "starting";
    return port + FormatProgress(run.snapshot, run.rate.LinesPerSecond(), withBar);
  }
  std::string text = port + (run.Succeeded() ? "done     " : "FAILED   ") +
                     MinutesSeconds(run.Duration()) + "  " + run.resultText;
  if (run.answers && run.answers->Late()) {
    text += "  (answers " + TenthsOfMs(run.answers->medianMicros) + " ms late)";
  }
  if (run.restarts > 0) text += "  (restarted, not updated again)";
  return text;
}

std::vector<std::string> SummaryLines(const std::vector<DeviceRun>& runs) {
  // No line wraps on a terminal of 100 columns: a long port or path loses
  // its middle, a long result goes on below at a space. The result comes
  // last, so it has the room the others leave, and a kept log's path a
  // line of its own.
  constexpr std::size_t kColumns = 100 - 1;
  constexpr std::size_t kPortMost = 24;
  std::size_t portWidth = 4;
  for (const DeviceRun& run : runs) portWidth = std::max(portWidth, DisplayColumns(run.port));
  portWidth = std::min(portWidth, kPortMost);
  auto cell = [](const std::string& text, std::size_t width) {
    const std::string cut = CutMiddle(text, width);
    return cut + std::string(width - std::min(width, DisplayColumns(cut)), ' ');
  };
  const std::string indent(portWidth + 2, ' ');
  std::vector<std::string> lines;
  lines.push_back(cell("PORT", portWidth) + "  TIME   RESULT");
  int succeeded = 0;
  for (const DeviceRun& run : runs) {
    if (run.Succeeded()) ++succeeded;
    const std::string start =
        cell(run.port, portWidth) + "  " + MinutesSeconds(run.Duration()) + "  ";
    const std::size_t room = kColumns - DisplayColumns(start);
    const std::vector<std::string> result = WrappedAtSpaces(run.resultText, room);
    for (std::size_t i = 0; i < result.size(); ++i) {
      lines.push_back((i == 0 ? start : std::string(start.size(), ' ')) + result[i]);
    }
    if (run.keptLog) lines.push_back(CutMiddle(indent + "log kept: " + *run.keptLog, kColumns));
  }
  const int failed = static_cast<int>(runs.size()) - succeeded;
  lines.push_back(std::to_string(succeeded) + " succeeded, " + std::to_string(failed) +
                  " failed, of " + std::to_string(runs.size()) +
                  (runs.size() == 1 ? " update" : " updates"));
  // The slowest device speaks for the rest: the cause is the same on each.
  const DeviceRun* latest = nullptr;
  std::size_t late = 0;
  for (const DeviceRun& run : runs) {
    if (!run.answers || !run.answers->Late()) continue;
    ++late;
    if (latest == nullptr || run.answers->totalMicros > latest->answers->totalMicros) latest = &run;
  }
  if (latest != nullptr) {
    const std::string note = "late answers on " + std::to_string(late) + " of " +
                             std::to_string(runs.size()) +
                             (runs.size() == 1 ? " update" : " updates") + "; the slowest, " +
                             latest->port + ": " + *LateAnswerNote(*latest->answers);
    for (const std::string& piece : WrappedAtSpaces(note, kColumns)) lines.push_back(piece);
  }
  return lines;
}

int BatchExitStatus(const std::vector<DeviceRun>& runs, int stopSignal) {
  bool allSucceeded = true;
  bool stopped = false;
  for (const DeviceRun& run : runs) {
    if (run.Succeeded()) continue;
    allSucceeded = false;
    // An update the operator's signal ended ends with 128 plus it.
    if (stopSignal > 0 && run.status == kExitSignalBase + stopSignal) stopped = true;
  }
  if (allSucceeded) return kExitSuccess;
  return stopped ? kExitSignalBase + stopSignal : kExitSomeFailed;
}

std::string JsonString(const std::string& text) {
  // A strict reader refuses the whole file for one byte that is not UTF-8.
  std::string out = "\"";
  for (const char c : ValidUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string IsoUtc(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::int64_t seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
  const std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &whole);
#else
  gmtime_r(&whole, &utc);
#endif
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis - seconds * 1000));
  return text;
}

namespace {

// The median and 95th percentile in milliseconds; null where no image line
// was acknowledged.
std::string AnswerDelayJson(const std::optional<AnswerDelayFigures>& answers) {
  if (!answers || answers->lines == 0) return "null";
  return "{\"median\": " + TenthsOfMs(answers->medianMicros) +
         ", \"p95\": " + TenthsOfMs(answers->p95Micros) +
         ", \"lines\": " + std::to_string(answers->lines) + "}";
}

}  // namespace

std::string ReportLine(const DeviceRun& run, const std::string& imagePath) {
  auto orNull = [](const std::optional<std::string>& text) {
    return text ? JsonString(*text) : std::string("null");
  };
  return "{\"port\": " + JsonString(run.port) +
         ", \"adapter_serial\": " + orNull(run.adapterSerial) +
         ", \"image\": " + JsonString(imagePath) +
         ", \"image_sha256\": " + orNull(run.imageSha256) +
         ", \"started\": " + JsonString(IsoUtc(run.started)) +
         ", \"ended\": " + JsonString(IsoUtc(run.ended)) +
         ", \"result_code\": " + std::to_string(run.status) +
         ", \"result\": " + JsonString(run.resultText) + ", \"log\": " + orNull(run.keptLog) +
         ", \"answer_delay_ms\": " + AnswerDelayJson(run.answers) + "}";
}

RowScreen::RowScreen(std::FILE* out) : out_(out) {}

void RowScreen::Show(const std::vector<std::string>& rows, int columns) {
  const TerminalWidth::Change change = width_.Follow(columns);
  // A terminal that reflows its lines has wrapped the rows drawn at the old
  // width, one that does not has cut them: how many lines they take now is
  // not known, so the rows are drawn afresh below them.
  if (change == TerminalWidth::Change::kNarrower) shown_.clear();
  // Wider: every row again, in place, at the new width.
  const bool rewriteAll = change == TerminalWidth::Change::kWider;
  std::string out;
  bool changed = false;
  // Back to the first row; the cursor rests on the line below the last.
  if (!shown_.empty()) out += "\r\x1b[" + std::to_string(shown_.size()) + "A";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // One column short of the width, so the terminal never wraps a row.
    const std::string row = CutMiddle(rows[i], width_.Columns() - 1);
    if (!rewriteAll && i < shown_.size() && shown_[i] == row) {
      out += "\n";
      continue;
    }
    out += "\r" + row + "\x1b[K\n";
    changed = true;
    if (i < shown_.size()) {
      shown_[i] = row;
    } else {
      shown_.push_back(row);
    }
  }
  if (!changed) return;  // nothing is written

  std::fputs(out.c_str(), out_);
  std::fflush(out_);
}

void RowScreen::Above(std::FILE* stream, const std::string& text) {
  if (!shown_.empty()) {
    std::fprintf(out_, "\r\x1b[%zuA", shown_.size());
    std::fflush(out_);
  }
  std::fprintf(stream, "\r%s\x1b[K\n", text.c_str());
  std::fflush(stream);
  shown_.clear();
}
