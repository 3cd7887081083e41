// Windows: each update is this program again, started by CreateProcessW in
// its folder with the write end of an anonymous pipe inherited, its handle's
// value given on the command line. A thread per update reads its pipe (an
// anonymous pipe cannot be waited on with others); the supervisor's thread
// waits for what they read. Ctrl-C reaches the supervisor only (each update
// has a process group of its own) and is passed on through an event named
// after the update's process, which works without a console too (a console's
// Ctrl-Break does not reach a process that has none). The updates are in a
// job that ends them should the supervisor end first. A station looks at
// the system's list of serial ports every 250 ms.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "batch_runs.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "progress_lines.h"
#include "serial_ports.h"
#include "text.h"
#include "update_processes.h"
#include "wide_text.h"

namespace {

constexpr std::size_t kLongestProgressLine = 64 * 1024;
constexpr std::chrono::milliseconds kRescanPeriod{250};
constexpr DWORD kStopRetryMs = 50;  // a stop before the update listens waits for it

std::atomic<int> gStops{0};

// Runs on a thread the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  gStops.fetch_add(1);
  return TRUE;
}

// The event an update waits on for its supervisor's stops.
std::wstring StopEventName(DWORD pid) { return L"Local\\lintor-stop-" + std::to_wstring(pid); }

std::string SystemError(DWORD code) { return "system error " + std::to_string(code); }

// One argument as CommandLineToArgvW will read it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out += argument[i];
  }
  return out + L"\"";
}

struct Child {
  HANDLE process = nullptr;
  HANDLE stop = nullptr;  // the update's stop event
  DWORD pid = 0;
  HANDLE read = nullptr;
  std::thread reader;
  std::string buffer;
  bool closed = false;  // its pipe reached its end
  bool told = false;
};

class Win32UpdateProcesses : public UpdateProcesses {
 public:
  ~Win32UpdateProcesses() override {
    for (auto& [id, child] : children_) {
      if (child->reader.joinable()) child->reader.detach();
      if (child->stop != nullptr) CloseHandle(child->stop);
    }
    if (job_ != nullptr) CloseHandle(job_);
  }

  std::string Prepare() override {
    wchar_t self[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) {
      return "cannot find this program's own file to start the updates";
    }
    self_ = self;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_ != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    // The rows are redrawn with the terminal's cursor movements.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return {};
  }

  // "N": not inherited by the updates.
  std::FILE* OpenReport(const std::string& path) override {
    return _wfopen(Wide(path).c_str(), L"wN");
  }

  bool Start(std::size_t id, const std::vector<std::string>& arguments, const std::string& folder,
             std::string& problem) override {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 0)) {
      problem = SystemError(GetLastError());
      return false;
    }
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    HANDLE null =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    std::wstring command =
        Quoted(self_) + L" -q --progress-fd " +
        std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(write)));
    for (const std::string& argument : arguments) command += L" " + Quoted(Wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null;
    startup.hStdOutput = null;
    startup.hStdError = null;
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(self_.c_str(), command.data(), nullptr, nullptr, TRUE,
                       CREATE_NEW_PROCESS_GROUP, nullptr, Wide(folder).c_str(), &startup, &info);
    const DWORD error = GetLastError();
    CloseHandle(write);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    if (!started) {
      CloseHandle(read);
      problem = SystemError(error);
      return false;
    }
    if (job_ != nullptr) AssignProcessToJobObject(job_, info.hProcess);
    CloseHandle(info.hThread);
    auto child = std::make_unique<Child>();
    // Made by whichever of the two comes first; the same event for both.
    child->stop = CreateEventW(nullptr, FALSE, FALSE, StopEventName(info.dwProcessId).c_str());
    child->process = info.hProcess;
    child->pid = info.dwProcessId;
    child->read = read;
    child->reader = std::thread([this, id, read] { ReadAll(id, read); });
    children_[id] = std::move(child);
    return true;
  }

  ProcessEvents Wait(std::chrono::milliseconds timeout) override {
    ProcessEvents events;
    std::deque<std::pair<std::size_t, std::string>> chunks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, timeout,
                     [this] { return !chunks_.empty() || gStops.load() != stopsSeen_; });
      chunks.swap(chunks_);
    }
    for (; stopsSeen_ < gStops.load(); ++stopsSeen_) events.stops.push_back(SIGINT);
    for (auto& [id, data] : chunks) {
      Child& child = *children_[id];
      if (data.empty()) {  // the end of its pipe
        child.closed = true;
        continue;
      }
      child.buffer += data;
      for (std::size_t end; (end = child.buffer.find('\n')) != std::string::npos;) {
        events.lines.emplace_back(id, child.buffer.substr(0, end));
        child.buffer.erase(0, end + 1);
      }
      // A process that writes no line ends is not followed to the memory's end.
      if (child.buffer.size() > kLongestProgressLine) child.buffer.clear();
    }
    // An update has ended once its pipe closed and its process is gone.
    for (auto& [id, child] : children_) {
      if (child->told || !child->closed) continue;
      if (WaitForSingleObject(child->process, 0) != WAIT_OBJECT_0) continue;
      DWORD code = 0;
      GetExitCodeProcess(child->process, &code);
      child->told = true;
      child->reader.join();
      CloseHandle(child->read);
      CloseHandle(child->process);
      ProcessEnd end;
      end.value = static_cast<int>(code);
      events.ended.emplace_back(id, end);
    }
    return events;
  }

  void Stop(std::size_t id, int /*signal*/) override {
    const auto found = children_.find(id);
    if (found == children_.end() || found->second->told) return;
    // Taken as Ctrl-C: the first ends the update cleanly, the second at once.
    if (found->second->stop != nullptr) SetEvent(found->second->stop);
  }

  std::vector<std::string> DefaultPatterns() const override { return {"COM*"}; }

  void WatchPorts(const std::vector<std::string>& /*patterns*/) override {}

  std::chrono::milliseconds RescanPeriod() const override { return kRescanPeriod; }

  // The names in the system's list alone: opening a port to learn more would
  // disturb a device being updated on it.
  // Only ports are in the list: nothing is set aside in `notPorts`.
  std::set<std::string> PortsPresent(const std::vector<std::string>& patterns,
                                     std::set<std::string>& /*notPorts*/) override {
    std::set<std::string> present;
    for (const auto& [name, deviceName] : SystemSerialPortNames()) {
      for (const std::string& pattern : patterns) {
        if (MatchesPortPattern(name, pattern, true)) present.insert(name);
      }
    }
    return present;
  }

 private:
  void ReadAll(std::size_t id, HANDLE read) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      const std::lock_guard<std::mutex> lock(mutex_);
      chunks_.emplace_back(id, std::string(buffer, got));
      wake_.notify_all();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    chunks_.emplace_back(id, std::string());
    wake_.notify_all();
  }

  std::wstring self_;
  HANDLE job_ = nullptr;
  std::map<std::size_t, std::unique_ptr<Child>> children_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::size_t, std::string>> chunks_;  // empty: the pipe's end
  int stopsSeen_ = 0;
};

}  // namespace

std::unique_ptr<UpdateProcesses> UpdateProcesses::Create() {
  return std::make_unique<Win32UpdateProcesses>();
}

std::string SignalName(int signal) { return "signal " + std::to_string(signal); }

int RunSupervisedUpdate(const UpdateOptions& options, long long pipeId) {
  // Binary: the lines end in LF alone, as the supervisor reads them.
  const int fd = _open_osfhandle(static_cast<std::intptr_t>(pipeId), _O_WRONLY | _O_BINARY);
  std::FILE* pipe = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (pipe == nullptr) {
    std::fprintf(stderr, "lintor-cli: --progress-fd %lld: not a pipe handle\n", pipeId);
    return kExitUsage;
  }
  // The supervisor's stops, each passed on once the update listens for them.
  const HANDLE stop =
      CreateEventW(nullptr, FALSE, FALSE, StopEventName(GetCurrentProcessId()).c_str());
  if (stop != nullptr) {
    std::thread([stop] {
      while (WaitForSingleObject(stop, INFINITE) == WAIT_OBJECT_0) {
        while (!RequestStop()) Sleep(kStopRetryMs);
      }
    }).detach();
  }
  ProgressLineWriter lines(pipe);
  ConsoleOutput console(stdout, stderr, false);
  const int status = RunUpdate(options, console, &lines);
  std::fclose(pipe);
  return status;
}
