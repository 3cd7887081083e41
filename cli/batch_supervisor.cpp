// The supervisor of many updates, the same on every platform: it checks the
// image once, starts each device's update as a process of its own (this
// program again, in the device's log folder, telling its progress in
// progress lines), shows them, passes the operator's stops on, writes the
// report and the summary. A station also watches the ports come and go.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch_runs.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "fit_width.h"
#include "image_check.h"
#include "image_problem_line.h"
#include "progress_lines.h"
#include "serial_ports.h"
#include "shown_text.h"
#include "text.h"
#include "update_context.h"
#include "update_processes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRedrawPeriod{100};
// A new port is taken once it has been there this long: udev gives a new
// node its group and mode within it, and a name that comes and goes at once
// (a link made under a temporary name, then renamed) is no port.
constexpr std::chrono::milliseconds kPortSettleTime{250};
constexpr const char* kDefaultLogDir = "lintor-logs";
// The station's line of counts fits a terminal of the classic width.
constexpr std::size_t kHintColumns = 79;

// Without "." and "..": the report and the summary name each file once
// one way.
fs::path AbsolutePath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::u8path(path), error);
  return error ? fs::u8path(path) : absolute.lexically_normal();
}

// A port as the update in another folder must be given it: a path relative
// to ours is given whole; a COM name stays as it is.
std::string PortForUpdate(const std::string& port) {
  if (port.rfind("COM", 0) == 0 || port.rfind("\\\\.\\", 0) == 0) return port;
  return fs::u8path(port).is_absolute() ? port : AbsolutePath(port).u8string();
}

class Supervisor {
 public:
  Supervisor(const BatchOptions& options, bool station)
      : options_(options),
        station_(station),
        terminal_(StdoutIsTerminal() && !options.update.quiet),
        screenRows_(TerminalRows()),
        screen_(stdout),
        processes_(UpdateProcesses::Create()) {}

  int Run();

 private:
  bool Prepare();
  bool CheckImage();
  std::string FolderFor(const std::string& port, bool& made, std::error_code& error);
  void Start(const std::string& port);
  void Handle(DeviceRun& run, const std::string& line);
  void Finish(std::size_t index, const ProcessEnd& end);
  void OnSignal(int signal);
  void Forward(int signal);
  std::size_t Running() const;
  void Show(bool force);
  void Say(const std::string& text);
  void Note(const std::string& text);
  void NoteAboveRows(const std::string& text);
  std::string Tally() const;
  void PortsGone(const std::vector<std::string>& names);
  void Rescan();
  bool Restarted(DeviceRun& run, Clock::time_point seen);

  const BatchOptions& options_;
  bool station_;
  bool terminal_;
  int screenRows_;  // 0: not known
  RowScreen screen_;
  std::unique_ptr<UpdateProcesses> processes_;
  std::string image_;  // absolute
  fs::path logDir_;
  std::FILE* report_ = nullptr;
  std::vector<DeviceRun> runs_;
  std::vector<UpdatePhase> lastSaid_;  // off a terminal: the phase last told per run
  std::vector<std::int32_t> lastSaidLine_;
  std::map<std::string, std::size_t> rowOfPort_;  // station: the latest run of each port
  std::vector<std::string> rowOrder_;
  Clock::time_point lastShown_{};
  int forwarded_ = 0;      // the signal passed to the updates, once one was
  bool stopping_ = false;  // station: no new updates
  // Station.
  std::vector<std::string> patterns_;
  std::set<std::string> handled_;        // ports present whose appearance has had its update
  std::set<std::string> notedNotPorts_;  // files that match, told of once
  std::map<std::string, Clock::time_point> appeared_;  // new ports settling
  Clock::time_point lastScan_{};
};

bool Supervisor::CheckImage() {
  // The same reader and rules as each update's own check, once for all.
  ImageCheck check;
  if (!CheckImageFile(options_.update.image, check)) return false;
  const bool refused = check.Refusal() != nullptr && !options_.update.sendAsIs;
  for (const ImageProblem& problem : check.Problems()) {
    std::fprintf(stderr, "%s\n", ImageProblemLine(options_.update.image, problem).c_str());
  }
  if (refused) {
    std::fprintf(stderr,
                 "lintor-cli: no device was updated: no loader takes this image (--send-as-is "
                 "sends it all the same)\n");
    return false;
  }
  return true;
}

bool Supervisor::Prepare() {
  const std::string problem = processes_->Prepare();
  if (!problem.empty()) {
    std::fprintf(stderr, "lintor-cli: %s\n", problem.c_str());
    return false;
  }
  image_ = AbsolutePath(options_.update.image).u8string();
  if (!CheckImage()) return false;

  logDir_ = AbsolutePath(options_.logDir.value_or(kDefaultLogDir));
  std::error_code error;
  fs::create_directories(logDir_, error);
  if (!error && !fs::is_directory(logDir_, error) && !error) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  if (!error) {
    // Each update makes its folder in it: a folder it cannot write in is
    // told now, once, rather than by every device's update failing.
    const fs::path probe = logDir_ / (".lintor-write-check." +
                                      std::to_string(Clock::now().time_since_epoch().count()));
    if (fs::create_directory(probe, error)) fs::remove(probe);
  }
  if (error) {
    std::fprintf(stderr, "lintor-cli: cannot use the log folder %s: %s\n",
                 logDir_.u8string().c_str(), error.message().c_str());
    return false;
  }
  if (options_.reportPath) {
    std::string problem;
    report_ = processes_->OpenReport(*options_.reportPath, image_, problem);
    if (report_ == nullptr) {
      std::fprintf(stderr, "lintor-cli: cannot write the report %s: %s\n",
                   options_.reportPath->c_str(), problem.c_str());
      return false;
    }
  }
  return true;
}

// The port's own folder, or a new one beside it when it holds a log kept
// from an earlier update: a failed update's log is never written over.
// Whether it was made here is told, since only such a folder is removed.
std::string Supervisor::FolderFor(const std::string& port, bool& made, std::error_code& error) {
  const std::string name = FolderNameForPort(port);
  for (int n = 1;; ++n) {
    const fs::path folder = logDir_ / (n == 1 ? name : name + "." + std::to_string(n));
    if (fs::exists(folder / kLogFileName, error)) continue;
    const std::string text = folder.u8string();
    // Two ports of one name in different folders get folders of their own.
    bool takenByAnother = false;
    for (const DeviceRun& run : runs_) {
      if (run.folder == text && run.port != port) takenByAnother = true;
    }
    if (takenByAnother) continue;
    error.clear();
    made = fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder, error) && !error) {
      error = std::make_error_code(std::errc::not_a_directory);
    }
    return text;
  }
}

void Supervisor::Start(const std::string& port) {
  DeviceRun run;
  run.port = port;
  std::error_code folderError;
  run.folder = FolderFor(port, run.folderMade, folderError);
  run.started = std::chrono::system_clock::now();
  run.startedSteady = Clock::now();
  const std::size_t index = runs_.size();

  std::vector<std::string> arguments;
  if (options_.update.sendAsIs) arguments.push_back("--send-as-is");
  if (options_.update.keepLog) arguments.push_back("--keep-log");
  arguments.insert(arguments.end(), {"--", PortForUpdate(port), image_});
  std::string problem;
  bool started = false;
  if (folderError) {
    // Told as a result of its own, so it ends as any other update does.
    run.resultReported = true;
    run.status = kExitFilesNotPrepared;
    run.resultText = "cannot make the log folder " + run.folder + ": " + folderError.message();
  } else {
    started = processes_->Start(index, arguments, run.folder, problem);
    if (!started) {
      run.resultReported = true;
      run.status = kExitTransferBase;
      run.resultText = "the update could not be started: " + problem;
    }
  }
  // Asked after the start, so the device's update does not wait for it.
  run.adapterSerial = AdapterSerialNumber(port, SystemRoots::FromEnvironment());
  runs_.push_back(std::move(run));
  lastSaid_.push_back(UpdatePhase::kEnded);
  lastSaidLine_.push_back(0);
  if (station_) {
    if (rowOfPort_.find(port) == rowOfPort_.end()) rowOrder_.push_back(port);
    rowOfPort_[port] = index;
    if (!terminal_) Note(port + ": appeared; updating");
  }
  if (!started) Finish(index, ProcessEnd());
}

// A result, on standard output.
void Supervisor::Say(const std::string& text) {
  if (options_.update.quiet && !terminal_) return;
  // Port names a station found are the system's: shown, never obeyed.
  std::printf("%s\n", VisibleText(text).c_str());
  std::fflush(stdout);
}

// Progress and notes, on standard error: a redirected standard output holds
// the results alone.
void Supervisor::Note(const std::string& text) {
  if (options_.update.quiet && !terminal_) return;
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// A note while the rows are on the terminal goes above them, which are
// drawn again below it.
void Supervisor::NoteAboveRows(const std::string& text) {
  if (!terminal_ || !StderrIsTerminal()) {
    Note(text);
    return;
  }
  screen_.Above(stderr, text);
  Show(true);
}

void Supervisor::Handle(DeviceRun& run, const std::string& line) {
  const auto event = ParseProgressLine(line);
  if (!event) return;
  const std::size_t index = static_cast<std::size_t>(&run - runs_.data());
  switch (event->kind) {
    case ProgressEvent::Kind::kHello: break;
    case ProgressEvent::Kind::kPhase: {
      run.snapshot = event->snapshot;
      run.rate.Add(run.snapshot);
      const UpdatePhase phase = run.snapshot.phase;
      // Off a terminal: a line per change of phase (and per line resent).
      if (!terminal_ && phase != UpdatePhase::kIdle && phase != UpdatePhase::kEnded &&
          (phase != lastSaid_[index] || run.snapshot.line != lastSaidLine_[index])) {
        lastSaid_[index] = phase;
        lastSaidLine_[index] = run.snapshot.line;
        Note(run.port + ": " + FormatProgress(run.snapshot, run.rate.LinesPerSecond(), false));
      }
      break;
    }
    case ProgressEvent::Kind::kImage: run.imageSha256 = event->text; break;
    case ProgressEvent::Kind::kError:
      run.errors.push_back(event->text);
      if (!terminal_) Note(run.port + ": " + event->text);
      break;
    case ProgressEvent::Kind::kResult:
      run.resultReported = true;
      run.status = event->status;
      run.resultText = event->text;
      break;
    case ProgressEvent::Kind::kLogKept: run.keptLog = event->text; break;
    case ProgressEvent::Kind::kAnswers: run.answers = event->answers; break;
  }
}

void Supervisor::Finish(std::size_t index, const ProcessEnd& end) {
  DeviceRun& run = runs_[index];
  run.finished = true;
  run.ended = std::chrono::system_clock::now();
  run.endedSteady = Clock::now();
  if (!run.resultReported) {
    // It ended without telling how: killed, crashed, or stopped at once by
    // a second signal.
    if (end.bySignal) {
      run.status = kExitSignalBase + end.value;
      run.resultText = "the update's process was ended by signal " + std::to_string(end.value) +
                       " (" + SignalName(end.value) + ")";
    } else {
      run.status = end.value != 0 ? end.value : kExitUnknownResult;  // never assumed a success
      if (forwarded_ != 0 && run.status == kExitSignalBase + forwarded_) {
        // The second stop ends an update at once, with what its log held.
        run.resultText = "Update stopped at once.";
      } else {
        run.resultText = "the update's process ended with status " + std::to_string(run.status) +
                         " before it told its result";
      }
    }
  }
  const fs::path log = fs::u8path(run.folder) / kLogFileName;
  std::error_code error;
  if (!run.keptLog && fs::exists(log, error)) run.keptLog = log.u8string();
  // A success leaves the folder it was given empty: it goes too, when this
  // program made it (fs::remove takes only an empty folder).
  if (run.folderMade && !run.keptLog) fs::remove(fs::u8path(run.folder), error);
  if (report_ != nullptr) {
    std::fprintf(report_, "%s\n", ReportLine(run, image_).c_str());
    std::fflush(report_);
  }
  if (!terminal_) {
    Say(run.port + ": " + (run.Succeeded() ? "done: " : "FAILED: ") + run.resultText);
    if (run.keptLog) Note(run.port + ": log kept: " + *run.keptLog);
    if (station_) Note(Tally());
  }
}

std::size_t Supervisor::Running() const {
  std::size_t running = 0;
  for (const DeviceRun& run : runs_) running += run.finished ? 0 : 1;
  return running;
}

std::string Supervisor::Tally() const {
  std::size_t done = 0;
  std::size_t failed = 0;
  for (const DeviceRun& run : runs_) {
    if (!run.finished) continue;
    (run.Succeeded() ? done : failed) += 1;
  }
  const std::string counts = "station: " + std::to_string(done) + " done, " +
                             std::to_string(failed) + " failed, " + std::to_string(Running()) +
                             " running; ";
  if (stopping_) return CutMiddle(counts + "no new updates; Ctrl-C again stops them", kHintColumns);
  std::string watched;
  for (const std::string& pattern : patterns_) watched += (watched.empty() ? "" : ", ") + pattern;
  // The patterns give way, so that how to end stays on the line.
  const std::string before = counts + "watching ";
  const std::string after = " (Ctrl-C ends)";
  const std::size_t used = DisplayColumns(before) + DisplayColumns(after);
  return before + CutMiddle(watched, used < kHintColumns ? kHintColumns - used : 0) + after;
}

void Supervisor::Show(bool force) {
  if (!terminal_) return;
  const Clock::time_point now = Clock::now();
  if (!force && now - lastShown_ < kRedrawPeriod) return;
  lastShown_ = now;
  std::vector<std::size_t> shown;
  if (station_) {
    for (const std::string& port : rowOrder_) shown.push_back(rowOfPort_[port]);
  } else {
    for (std::size_t i = 0; i < runs_.size(); ++i) shown.push_back(i);
  }
  std::size_t portWidth = 0;
  for (const std::size_t i : shown) portWidth = std::max(portWidth, runs_[i].port.size());
  std::vector<std::string> rows;
  for (const std::size_t i : shown) rows.push_back(VisibleText(RowText(runs_[i], portWidth, true)));
  if (station_) rows.push_back(Tally());
  // Rows the terminal cannot hold at once could not be gone back to: a line
  // per change from here on instead.
  if (screenRows_ > 0 && rows.size() >= static_cast<std::size_t>(screenRows_)) {
    terminal_ = false;
    Note("lintor-cli: more devices than the terminal has lines; a line per change from here on");
    return;
  }
  screen_.Show(rows, TerminalColumns());
}

void Supervisor::Forward(int signal) {
  if (forwarded_ == 0) forwarded_ = signal;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (!runs_[i].finished) processes_->Stop(i, signal);
  }
}

void Supervisor::OnSignal(int signal) {
  // A station's first Ctrl-C only stops new updates; any other stop, and
  // every signal to a batch, is passed to the updates, which end cleanly
  // with their logs (a second one ends them at once).
  if (station_ && signal == SIGINT && !stopping_) {
    stopping_ = true;
    if (!terminal_) Note(Tally());
    return;
  }
  stopping_ = true;
  Forward(signal);
}

// A port that went away ends its appearance even if it is back by the time
// the ports are looked at.
void Supervisor::PortsGone(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    for (auto it = handled_.begin(); it != handled_.end();) {
      it = fs::u8path(*it).filename().u8string() == name ? handled_.erase(it) : std::next(it);
    }
    for (auto it = appeared_.begin(); it != appeared_.end();) {
      it =
          fs::u8path(it->first).filename().u8string() == name ? appeared_.erase(it) : std::next(it);
    }
  }
}

// A device whose USB is on its chip drops its port when it restarts after
// the update and comes back a moment later: that is the device just
// updated, not a new one to update again. A different adapter serial
// number, or a port away longer than the window, is a new device.
bool Supervisor::Restarted(DeviceRun& run, Clock::time_point seen) {
  if (!run.Succeeded() || seen - run.endedSteady > options_.restartWindow) return false;
  if (run.adapterSerial) {
    const auto serial = AdapterSerialNumber(run.port, SystemRoots::FromEnvironment());
    if (serial && *serial != *run.adapterSerial) return false;
  }
  ++run.restarts;
  if (!terminal_)
    Say(run.port + ": back at once after its update: the device restarted; not updated again");
  return true;
}

void Supervisor::Rescan() {
  lastScan_ = Clock::now();
  std::set<std::string> notPorts;
  const std::set<std::string> present = processes_->PortsPresent(patterns_, notPorts);
  for (const std::string& name : notPorts) {
    if (!notedNotPorts_.insert(name).second) continue;
    NoteAboveRows("lintor-cli: " + name + " matches " +
                  (patterns_.size() == 1 ? "the pattern" : "a pattern") +
                  " but is no serial line; it is left alone");
  }
  for (auto it = handled_.begin(); it != handled_.end();) {
    it = present.count(*it) == 0 ? handled_.erase(it) : std::next(it);
  }
  for (auto it = appeared_.begin(); it != appeared_.end();) {
    it = present.count(it->first) == 0 ? appeared_.erase(it) : std::next(it);
  }
  if (stopping_) return;
  for (const std::string& port : present) {
    if (handled_.count(port) != 0) continue;
    const auto first = appeared_.emplace(port, lastScan_).first;
    if (lastScan_ - first->second < kPortSettleTime) continue;
    // Plugged in again while the last update of it still runs: its turn
    // comes when that one has ended.
    const auto row = rowOfPort_.find(port);
    if (row != rowOfPort_.end() && !runs_[row->second].finished) continue;
    const Clock::time_point seen = first->second;
    handled_.insert(port);
    appeared_.erase(port);
    if (row != rowOfPort_.end() && Restarted(runs_[row->second], seen)) continue;
    Start(port);
  }
}

int Supervisor::Run() {
  if (!Prepare()) return kExitFilesNotPrepared;
  if (station_) {
    patterns_ = options_.portPatterns;
    if (patterns_.empty()) patterns_ = processes_->DefaultPatterns();
    processes_->WatchPorts(patterns_);
    if (!terminal_ || options_.update.quiet) Note(Tally());
    Rescan();
  } else {
    for (const std::string& port : options_.ports) Start(port);
  }
  Show(true);

  for (;;) {
    if (Running() == 0 && (!station_ || stopping_)) break;
    const ProcessEvents events = processes_->Wait(kRedrawPeriod);
    for (const int signal : events.stops) OnSignal(signal);
    for (const auto& [index, line] : events.lines) Handle(runs_[index], line);
    for (const auto& [index, end] : events.ended) {
      if (!runs_[index].finished) Finish(index, end);
    }
    if (station_ && !stopping_) {
      PortsGone(events.portsGone);
      if (events.portsChanged || !appeared_.empty() ||
          Clock::now() - lastScan_ >= processes_->RescanPeriod()) {
        Rescan();
      }
    }
    Show(false);
  }
  Show(true);

  for (const DeviceRun& run : runs_) {
    if (!terminal_) break;  // told as they came
    for (const std::string& error : run.errors) Note(run.port + ": " + error);
  }
  if (!runs_.empty() || !station_) {
    Say("");
    for (const std::string& line : SummaryLines(runs_)) {
      std::printf("%s\n", VisibleText(line).c_str());
    }
    std::fflush(stdout);
  } else {
    Say("station: no device was updated");
  }
  if (report_ != nullptr) std::fclose(report_);
  return BatchExitStatus(runs_, forwarded_);
}

}  // namespace

int RunBatch(const BatchOptions& options) { return Supervisor(options, false).Run(); }

int RunStation(const BatchOptions& options) { return Supervisor(options, true).Run(); }
