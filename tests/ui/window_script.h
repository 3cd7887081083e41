// Test steps that run on the window thread while the windows run their own
// modal loops. Each step waits until its window is there, then acts on it.
// A step may open another modal window; the steps after it then run inside
// that window's loop. A script that stalls fails the test and ends every
// dialog of the thread, so no test hangs.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class WindowScript {
 public:
  using Finder = std::function<HWND()>;
  using Action = std::function<void(HWND)>;

  explicit WindowScript(std::chrono::seconds limit = std::chrono::seconds(30));
  ~WindowScript();
  WindowScript(const WindowScript&) = delete;
  WindowScript& operator=(const WindowScript&) = delete;

  WindowScript& Step(std::string name, Finder find, Action act);
  // Every step has run.
  bool Finished() const { return next_ == steps_.size(); }
  std::string Pending() const { return Finished() ? "" : steps_[next_].name; }

 private:
  struct Entry {
    std::string name;
    Finder find;
    Action act;
  };
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Tick();
  void GiveUp();

  std::vector<Entry> steps_;
  std::size_t next_ = 0;
  HWND timerWindow_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool gaveUp_ = false;
};

// A shown, enabled dialog of this thread that has a child `id`.
WindowScript::Finder DialogWith(int id);
// A shown dialog of this thread with this caption.
WindowScript::Finder DialogCaptioned(const std::u16string& caption);
// Ready once `condition` holds; acts on no window.
WindowScript::Finder When(std::function<bool()> condition);

// What a person's click on the button `id` sends.
void ClickButton(HWND dialog, int id);
// A key press as the keyboard delivers it to the window with the focus.
void PressKey(HWND target, UINT key);
std::u16string TextOf(HWND window);
std::u16string ItemText(HWND dialog, int id);
