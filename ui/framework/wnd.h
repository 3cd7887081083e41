// A window object over one HWND. Windows the framework creates are routed
// through WindowProc, which sees every message first; controls are only
// bound to their handle.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CDataExchange;
class CMenu;

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  // Sees every message of a routed window first. The base hands it to the
  // message map and, unless a handler took it, to the default processing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // true: members from controls; false: controls from members.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void SetDlgItemText(int id, const std::u16string& text);
  std::u16string GetDlgItemText(int id) const;
  std::u16string GetWindowText() const;
  CMenu GetSystemMenu(BOOL revert) const;
  HICON SetIcon(HICON icon, BOOL bigIcon);
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  RECT GetClientRect() const;
  // Centres the window on `over`, or with none on the work area of the screen
  // it is on (its owner's screen for an owned window); kept within that work
  // area either way, so no part of it starts off the screen.
  void CenterWindow(HWND over = nullptr);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerFunc = nullptr);
  BOOL KillTimer(UINT_PTR id);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // A message box owned by this window; an empty caption shows the
  // application title. No icon unless `type` names one.
  int MessageBox(const std::u16string& text, const std::u16string& caption = {}, UINT type = MB_OK);

  // Makes `control` stand for the child `id`, once; the binding ends with
  // this window.
  void BindControl(int id, CWnd& control);

 protected:
  // The window's message map: takes `message` and stores its result, or
  // returns false to leave it to the default processing.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The processing the window had before the framework routed it.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Routes the window `window` through this object from now on.
  void SubclassWindow(HWND window);

 private:
  friend class WindowCreationHook;
  static LRESULT CALLBACK RoutedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Unroute();

  WNDPROC m_superProc = nullptr;
  std::vector<CWnd*> m_boundControls;
};

// A window's system menu or another menu it does not own.
class CMenu {
 public:
  explicit CMenu(HMENU menu = nullptr) : m_hMenu(menu) {}
  explicit operator bool() const { return m_hMenu != nullptr; }
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const std::u16string& text = {});

  HMENU m_hMenu;
};
