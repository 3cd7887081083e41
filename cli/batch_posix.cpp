// Many devices at once on Linux: each device's update is this same program
// in a process of its own (the engine keeps one update record per process),
// started in the device's log folder with a pipe for its progress lines.
// The supervisor is one thread around poll(): the pipes, the signals through
// a pipe of their own, and for a station the /dev folder through inotify.
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "batch_runs.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "failure_reasons.h"
#include "image_check.h"
#include "progress_lines.h"
#include "serial_ports.h"
#include "sha256.h"
#include "stdio_file.h"
#include "text.h"
#include "update_context.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRedrawPeriod{100};
// A station looks at its folders this often besides what inotify tells,
// and only this way where inotify cannot watch.
constexpr std::chrono::milliseconds kRescanPeriod{1000};
constexpr std::chrono::milliseconds kPollRescanPeriod{200};
// A new port is taken once it has been there this long: udev gives a new
// node its group and mode within it, and a name that comes and goes at once
// (a link made under a temporary name, then renamed) is no port.
constexpr std::chrono::milliseconds kPortSettleTime{250};
constexpr std::size_t kLongestProgressLine = 64 * 1024;
constexpr int kChildPipeFd = 3;
constexpr const char* kDefaultLogDir = "lintor-logs";
const char* const kDefaultPatterns[] = {"/dev/ttyUSB*", "/dev/ttyACM*"};

int gSignalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds enough to wake the loop.
  (void)!write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool InstallSignalPipe() {
  if (pipe2(gSignalPipe, O_CLOEXEC) != 0) return false;
  SetNonBlocking(gSignalPipe[0]);
  SetNonBlocking(gSignalPipe[1]);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaction(signal, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return true;
}

std::string SelfPath() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

fs::path AbsolutePath(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::u8path(path), error);
  return error ? fs::u8path(path) : absolute;
}

struct Child {
  std::size_t run;  // index into the runs
  pid_t pid = -1;
  int fd = -1;  // the read end of its progress pipe; -1 once it ended
  std::string buffer;
  bool reaped = false;
  int waitStatus = 0;
};

class Supervisor {
 public:
  Supervisor(const BatchOptions& options, bool station)
      : options_(options),
        station_(station),
        terminal_(StdoutIsTerminal() && !options.update.quiet),
        screenRows_(TerminalRows()),
        screen_(stdout, TerminalColumns()) {}

  int Run();

 private:
  bool Prepare();
  bool CheckImage();
  std::string FolderFor(const std::string& port);
  void Start(const std::string& port);
  void ReadFrom(Child& child);
  void Handle(DeviceRun& run, const std::string& line);
  void Reap();
  void Finish(Child& child);
  void OnSignal(int signal);
  void Forward(int signal);
  std::size_t Running() const;
  void Show(bool force);
  void Say(const std::string& text);
  std::string Tally() const;
  // Station.
  void Watch();
  void TakeWatchEvents();
  void Rescan();

  const BatchOptions& options_;
  bool station_;
  bool terminal_;
  int screenRows_;  // 0: not known
  RowScreen screen_;
  std::string self_;
  std::string image_;  // absolute
  std::string imageSha256_;
  fs::path logDir_;
  std::FILE* report_ = nullptr;
  std::vector<DeviceRun> runs_;
  std::vector<Child> children_;
  std::vector<UpdatePhase> lastSaid_;  // off a terminal: the phase last told per run
  std::vector<std::int32_t> lastSaidLine_;
  std::map<std::string, std::size_t> rowOfPort_;  // station: the latest run of each port
  std::vector<std::string> rowOrder_;
  std::set<std::string> folders_;  // taken by this session's runs
  Clock::time_point lastShown_{};
  int forwarded_ = 0;   // the signal passed to the updates, once one was
  bool stopping_ = false;  // station: no new updates
  // Station.
  std::vector<std::string> patterns_;
  std::set<std::string> handled_;  // ports present whose appearance has had its update
  std::map<std::string, Clock::time_point> appeared_;  // new ports settling
  int inotify_ = -1;
  Clock::time_point lastScan_{};
};

bool Supervisor::CheckImage() {
  CStdioFile image;
  if (!image.Open(FromUtf8(image_), CStdioFile::OpenMode::kRead)) {
    std::fprintf(stderr, "lintor-cli: cannot read the image %s: %s\n",
                 options_.update.image.c_str(), ImageProblemText(image.OpenError()).c_str());
    return false;
  }
  // The same reader and rules as each update's own check, once for all.
  ImageCheck check;
  std::u16string line;
  while (image.ReadString(line)) check.AddLine(line);
  check.Finish(image.ReadFailed());
  const bool refused = check.Refusal() != nullptr && !options_.update.sendAsIs;
  for (const ImageProblem& problem : check.Problems()) {
    std::fprintf(stderr, "%s:%d: %s%s\n", options_.update.image.c_str(), problem.lineNumber,
                 problem.refuses ? "" : "warning: ", problem.text.c_str());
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
  self_ = SelfPath();
  if (self_.empty()) {
    std::fputs("lintor-cli: cannot find this program's own file to start the updates\n", stderr);
    return false;
  }
  image_ = AbsolutePath(options_.update.image).u8string();
  if (!CheckImage()) return false;
  const auto sha = FileSha256(image_);
  if (!sha) {
    std::fprintf(stderr, "lintor-cli: cannot read the image %s\n", options_.update.image.c_str());
    return false;
  }
  imageSha256_ = *sha;

  logDir_ = AbsolutePath(options_.logDir.value_or(kDefaultLogDir));
  std::error_code error;
  fs::create_directories(logDir_, error);
  if (error || !fs::is_directory(logDir_)) {
    std::fprintf(stderr, "lintor-cli: cannot make the log folder %s: %s\n",
                 logDir_.u8string().c_str(), error.message().c_str());
    return false;
  }
  if (options_.reportPath) {
    // Not inherited by the updates ("e": closed on exec).
    report_ = std::fopen(options_.reportPath->c_str(), "we");
    if (report_ == nullptr) {
      std::fprintf(stderr, "lintor-cli: cannot write the report %s: %s\n",
                   options_.reportPath->c_str(), std::strerror(errno));
      return false;
    }
  }
  if (!InstallSignalPipe()) {
    std::fprintf(stderr, "lintor-cli: cannot make a pipe: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// The port's own folder, or a new one beside it when it holds a log kept
// from an earlier update: a failed update's log is never written over.
std::string Supervisor::FolderFor(const std::string& port) {
  const std::string name = FolderNameForPort(port);
  for (int n = 1;; ++n) {
    const fs::path folder = logDir_ / (n == 1 ? name : name + "." + std::to_string(n));
    std::error_code error;
    if (fs::exists(folder / kLogFileName, error)) continue;
    const std::string text = folder.u8string();
    // Two ports of one name in different folders get folders of their own.
    bool takenByAnother = false;
    for (const DeviceRun& run : runs_) {
      if (run.folder == text && run.port != port) takenByAnother = true;
    }
    if (takenByAnother) continue;
    fs::create_directories(folder, error);
    return text;
  }
}

void Supervisor::Start(const std::string& port) {
  DeviceRun run;
  run.port = port;
  run.folder = FolderFor(port);
  run.started = std::chrono::system_clock::now();
  run.startedSteady = Clock::now();
  const std::size_t index = runs_.size();

  // Everything the new process needs is made before it exists.
  // The update runs in its own folder: a port named relative to ours is
  // given whole.
  const std::string portArgument = port[0] != '/' ? AbsolutePath(port).u8string() : port;
  std::vector<std::string> arguments = {self_, "-q", "--progress-fd",
                                        std::to_string(kChildPipeFd)};
  if (options_.update.sendAsIs) arguments.push_back("--send-as-is");
  if (options_.update.keepLog) arguments.push_back("--keep-log");
  arguments.insert(arguments.end(), {"--", portArgument, image_});
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    run.finished = true;
    run.status = kExitTransferBase;
    run.resultText = std::string("the update could not be started: ") + std::strerror(errno);
    run.ended = std::chrono::system_clock::now();
    run.endedSteady = Clock::now();
    runs_.push_back(std::move(run));
    lastSaid_.push_back(UpdatePhase::kIdle);
    lastSaidLine_.push_back(0);
    return;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Its own process group: the terminal's Ctrl-C reaches the supervisor
    // only, which decides what the updates are told. It ends with its
    // supervisor, should that be killed outright.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(kExitSignalBase + SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE}) {
      ::signal(signal, SIG_DFL);
    }
    if (chdir(run.folder.c_str()) != 0) _exit(kExitFilesNotPrepared);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    if (fds[1] == kChildPipeFd) {
      fcntl(kChildPipeFd, F_SETFD, 0);
    } else {
      dup2(fds[1], kChildPipeFd);
    }
    execv(self_.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  Child child;
  child.run = index;
  if (pid < 0) {
    close(fds[0]);
    run.finished = true;
    run.status = kExitTransferBase;
    run.resultText = std::string("the update could not be started: ") + std::strerror(errno);
    run.ended = std::chrono::system_clock::now();
    run.endedSteady = Clock::now();
  } else {
    SetNonBlocking(fds[0]);
    child.pid = pid;
    child.fd = fds[0];
  }
  // Asked after the start, so the device's update does not wait for sysfs.
  run.adapterSerial = AdapterSerialNumber(port, SystemRoots::FromEnvironment());
  runs_.push_back(std::move(run));
  lastSaid_.push_back(UpdatePhase::kEnded);
  lastSaidLine_.push_back(0);
  if (pid > 0) children_.push_back(std::move(child));
  if (station_) {
    if (rowOfPort_.find(port) == rowOfPort_.end()) rowOrder_.push_back(port);
    rowOfPort_[port] = index;
    if (!terminal_) Say(port + ": appeared; updating");
  }
}

void Supervisor::Say(const std::string& text) {
  if (options_.update.quiet && !terminal_) return;
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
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
        Say(run.port + ": " + FormatProgress(run.snapshot, run.rate.LinesPerSecond(), false));
      }
      break;
    }
    case ProgressEvent::Kind::kError:
      run.errors.push_back(event->text);
      if (!terminal_) Say(run.port + ": " + event->text);
      break;
    case ProgressEvent::Kind::kResult:
      run.resultReported = true;
      run.status = event->status;
      run.resultText = event->text;
      break;
    case ProgressEvent::Kind::kLogKept: run.keptLog = event->text; break;
  }
}

void Supervisor::ReadFrom(Child& child) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(child.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      close(child.fd);
      child.fd = -1;
      return;
    }
    child.buffer.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = child.buffer.find('\n')) != std::string::npos;) {
      Handle(runs_[child.run], child.buffer.substr(0, end));
      child.buffer.erase(0, end + 1);
    }
    // A process that writes no line ends is not followed into the memory's end.
    if (child.buffer.size() > kLongestProgressLine) child.buffer.clear();
  }
}

void Supervisor::Reap() {
  for (Child& child : children_) {
    if (child.reaped) continue;
    int status = 0;
    const pid_t got = waitpid(child.pid, &status, WNOHANG);
    if (got == child.pid) {
      child.reaped = true;
      child.waitStatus = status;
    }
  }
}

void Supervisor::Finish(Child& child) {
  DeviceRun& run = runs_[child.run];
  run.finished = true;
  run.ended = std::chrono::system_clock::now();
  run.endedSteady = Clock::now();
  const int status = child.waitStatus;
  if (!run.resultReported) {
    // It ended without telling how: killed, crashed, or stopped at once by
    // a second signal.
    if (WIFSIGNALED(status)) {
      run.status = kExitSignalBase + WTERMSIG(status);
      run.resultText = "the update's process was ended by signal " +
                       std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    } else {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : kExitUnknownResult;
      if (run.status == 0) run.status = kExitUnknownResult;  // success is never assumed
      if (forwarded_ != 0 && run.status == kExitSignalBase + forwarded_) {
        // The second stop ends an update at once, with what its log held.
        run.resultText = "Update stopped at once.";
      } else {
        run.resultText = "the update's process ended with status " +
                         std::to_string(run.status) + " before it told its result";
      }
    }
  }
  const fs::path log = fs::u8path(run.folder) / kLogFileName;
  std::error_code error;
  if (!run.keptLog && fs::exists(log, error)) run.keptLog = log.u8string();
  // A success leaves its folder empty; it goes too.
  if (!run.keptLog) fs::remove(fs::u8path(run.folder), error);
  if (report_ != nullptr) {
    std::fprintf(report_, "%s\n", ReportLine(run, image_, imageSha256_).c_str());
    std::fflush(report_);
  }
  if (!terminal_) {
    Say(run.port + ": " + (run.Succeeded() ? "done: " : "FAILED: ") + run.resultText);
    if (run.keptLog) Say(run.port + ": log kept: " + *run.keptLog);
    if (station_) Say(Tally());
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
  std::string text = "station: " + std::to_string(done) + " done, " + std::to_string(failed) +
                     " failed, " + std::to_string(Running()) + " under way; ";
  if (stopping_) return text + "ending after the updates under way (Ctrl-C again stops them)";
  std::string watched;
  for (const std::string& pattern : patterns_) watched += (watched.empty() ? "" : ", ") + pattern;
  return text + "watching " + watched + " (Ctrl-C ends)";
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
  for (const std::size_t i : shown) rows.push_back(RowText(runs_[i], portWidth, true));
  if (station_) rows.push_back(Tally());
  // Rows the terminal cannot hold at once could not be gone back to: a line
  // per change from here on instead.
  if (screenRows_ > 0 && rows.size() >= static_cast<std::size_t>(screenRows_)) {
    terminal_ = false;
    Say("lintor-cli: more devices than the terminal has lines; a line per change from here on");
    return;
  }
  screen_.Show(rows);
}

void Supervisor::Forward(int signal) {
  if (forwarded_ == 0) forwarded_ = signal;
  for (const Child& child : children_) {
    if (!child.reaped) kill(child.pid, signal);
  }
}

void Supervisor::OnSignal(int signal) {
  if (signal == SIGCHLD) return;  // the loop reaps
  // A station's first Ctrl-C only stops new updates; any other stop, and
  // every signal to a batch, is passed to the updates, which end cleanly
  // with their logs (a second one ends them at once).
  if (station_ && signal == SIGINT && !stopping_) {
    stopping_ = true;
    if (!terminal_) Say(Tally());
    return;
  }
  stopping_ = true;
  Forward(signal);
}

void Supervisor::Watch() {
  for (const std::string& pattern : options_.portPatterns) patterns_.push_back(pattern);
  if (patterns_.empty()) patterns_.assign(std::begin(kDefaultPatterns), std::end(kDefaultPatterns));
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::set<std::string> folders;
  for (const std::string& pattern : patterns_) {
    const std::string folder = fs::path(pattern).parent_path().string();
    // A pattern with a wildcard in its folder is followed by rescans only.
    if (folder.find_first_of("*?[") != std::string::npos) continue;
    folders.insert(folder.empty() ? "." : folder);
  }
  for (const std::string& folder : folders) {
    if (inotify_ < 0) break;
    if (inotify_add_watch(inotify_, folder.c_str(),
                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB) < 0) {
      std::fprintf(stderr, "lintor-cli: warning: cannot watch %s (%s); looking every %d ms\n",
                   folder.c_str(), std::strerror(errno),
                   static_cast<int>(kPollRescanPeriod.count()));
      close(inotify_);
      inotify_ = -1;
    }
  }
}

void Supervisor::TakeWatchEvents() {
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t got = read(inotify_, buffer, sizeof buffer);
    if (got <= 0) return;
    // A port that went away ends its appearance even if it is back by the
    // time the folder is looked at.
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0 && event->len > 0) {
        const std::string name = event->name;
        for (auto it = handled_.begin(); it != handled_.end();) {
          it = fs::path(*it).filename() == name ? handled_.erase(it) : std::next(it);
        }
        for (auto it = appeared_.begin(); it != appeared_.end();) {
          it = fs::path(it->first).filename() == name ? appeared_.erase(it) : std::next(it);
        }
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void Supervisor::Rescan() {
  lastScan_ = Clock::now();
  std::set<std::string> present;
  for (const std::string& pattern : patterns_) {
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
      for (std::size_t i = 0; i < found.gl_pathc; ++i) {
        struct stat info {};
        // A link left pointing at nothing is no port.
        if (stat(found.gl_pathv[i], &info) == 0) present.insert(found.gl_pathv[i]);
      }
    }
    globfree(&found);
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
    handled_.insert(port);
    appeared_.erase(port);
    Start(port);
  }
}

int Supervisor::Run() {
  if (!Prepare()) return kExitFilesNotPrepared;
  if (station_) {
    Watch();
    if (!terminal_ || options_.update.quiet) Say(Tally());
    Rescan();
  } else {
    for (const std::string& port : options_.ports) Start(port);
  }
  Show(true);

  for (;;) {
    // Children whose pipe closed and who were reaped are done.
    for (Child& child : children_) {
      if (child.fd < 0 && child.reaped && !runs_[child.run].finished) Finish(child);
    }
    const bool anyRunning = Running() > 0;
    if (!anyRunning && (!station_ || stopping_)) break;

    std::vector<pollfd> waits;
    waits.push_back({gSignalPipe[0], POLLIN, 0});
    const bool watching = station_ && !stopping_ && inotify_ >= 0;
    if (watching) waits.push_back({inotify_, POLLIN, 0});
    std::vector<Child*> polled;
    for (Child& child : children_) {
      if (child.fd < 0) continue;
      waits.push_back({child.fd, POLLIN, 0});
      polled.push_back(&child);
    }
    const int timeout = static_cast<int>(kRedrawPeriod.count());
    if (poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) break;

    std::size_t at = 0;
    if ((waits[at++].revents & POLLIN) != 0) {
      unsigned char signals[64];
      const ssize_t got = read(gSignalPipe[0], signals, sizeof signals);
      for (ssize_t i = 0; i < got; ++i) OnSignal(signals[i]);
    }
    bool rescan = false;
    if (watching && (waits[at++].revents & POLLIN) != 0) {
      TakeWatchEvents();
      rescan = true;
    }
    for (Child* child : polled) {
      if (waits[at++].revents != 0) ReadFrom(*child);
    }
    Reap();
    if (station_ && !stopping_) {
      const auto period = inotify_ >= 0 ? kRescanPeriod : kPollRescanPeriod;
      if (rescan || !appeared_.empty() || Clock::now() - lastScan_ >= period) Rescan();
    }
    Show(false);
  }
  Show(true);

  for (const DeviceRun& run : runs_) {
    if (!terminal_) break;  // told as they came
    for (const std::string& error : run.errors) Say(run.port + ": " + error);
  }
  if (!runs_.empty() || !station_) {
    Say("");
    for (const std::string& line : SummaryLines(runs_)) {
      std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
  } else {
    Say("station: no device was updated");
  }
  if (report_ != nullptr) std::fclose(report_);
  if (inotify_ >= 0) close(inotify_);
  return BatchExitStatus(runs_, forwarded_);
}

}  // namespace

int RunBatch(const BatchOptions& options) { return Supervisor(options, false).Run(); }

int RunStation(const BatchOptions& options) { return Supervisor(options, true).Run(); }

int RunSupervisedUpdate(const UpdateOptions& options, long long pipeId) {
  std::FILE* pipe = fdopen(static_cast<int>(pipeId), "w");
  if (pipe == nullptr) {
    std::fprintf(stderr, "lintor-cli: --progress-fd %lld: %s\n", pipeId, std::strerror(errno));
    return kExitUsage;
  }
  ProgressLineWriter lines(pipe);
  ConsoleOutput console(stdout, stderr, false, 0);
  const int status = RunUpdate(options, console, &lines);
  std::fclose(pipe);
  return status;
}
