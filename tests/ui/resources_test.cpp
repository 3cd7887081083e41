// The compiled resources as the windows get them: every control of each
// template in order with its text, place and kind; the caption and font of
// each window; the about string, the icon sizes and the manifest.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resource.h"
#include "win_app.h"
#include "win_text.h"
#include "window_script.h"

namespace {

struct Control {
  const char* kind;  // the window class, without a version prefix
  int id;
  const char16_t* text;  // null for the icon, which shows a picture
  RECT place;            // dialog units: x, y, width, height; size 0 is not checked
  bool tabStop;
};

struct Template {
  const char* name;
  int id;
  std::u16string caption;
  const wchar_t* font;
  int points;
  bool systemMenu;
  bool appWindow;
  std::vector<Control> controls;
};

const Template kTemplates[] = {
    {"About", IDD_ABOUTBOX, u"バージョン情報 Orbesta F/Wアップローダ", L"MS UI Gothic", 9, true, false,
     {
         {"Static", IDC_STATIC, nullptr, {14, 14, 0, 0}, false},  // sized by its icon
         {"Static", IDC_ABOUT_TITLE, u"Orbesta F/Wアップローダ Version 2.1", {42, 14, 114, 8}, false},
         {"Static", IDC_STATIC, u"COMポート経由のファーム更新", {39, 25, 114, 8}, false},
         {"Button", IDOK, u"OK", {145, 42, 50, 14}, true},
     }},
    {"Main", IDD_MAIN, u"Orbesta F/Wアップローダー", L"MS UI Gothic", 9, true, true,
     {
         {"Button", IDC_OPEN_BUTTON, u"開く", {252, 22, 50, 14}, true},
         {"Button", IDCANCEL, u"閉じる", {253, 57, 50, 14}, true},
         {"Button", IDC_START_BUTTON, u"更新開始", {34, 54, 78, 31}, true},
         {"Edit", IDC_IMAGE_PATH, u"", {21, 20, 223, 19}, true},
         {"ComboBox", IDC_PORT_COMBO, u"", {149, 60, 78, 0}, true},  // a closed list is one line high
         {"Static", IDC_STATIC, u"COMポートを選んでください", {152, 47, 77, 10}, false},
         {"Static", IDC_STATIC, u"Ver 2.1", {259, 91, 37, 8}, false},
     }},
    {"Progress", IDD_PROGRESS, u"Orbesta F/Wアップローダー", L"MS Shell Dlg", 8, false, false,
     {
         {"msctls_progress32", IDC_PROGRESS_BAR, u"", {29, 30, 256, 22}, false},
         {"Static", IDC_STATIC, u"ファームウェアを更新しています", {101, 14, 104, 15}, false},
         {"Static", IDC_ELAPSED_TEXT, u"スタティック", {50, 59, 61, 12}, false},
         {"Static", IDC_PERCENT_TEXT, u"スタティック", {183, 59, 113, 14}, false},
     }},
};

std::string ClassOf(HWND window) {
  char name[128] = {};
  GetClassNameA(window, name, 128);
  const std::string full = name;
  const std::size_t bang = full.rfind('!');  // versioned classes read "6.0...!Button"
  return bang == std::string::npos ? full : full.substr(bang + 1);
}

// The template as a plain dialog, without any of the program's behaviour.
class PlainDialog {
 public:
  explicit PlainDialog(int id)
      : window_(CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(id), nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0)) {}
  ~PlainDialog() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  PlainDialog(const PlainDialog&) = delete;
  PlainDialog& operator=(const PlainDialog&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

// The dialog manager draws a template's border as a sunken edge.
bool Bordered(HWND control) {
  return (GetWindowLongW(control, GWL_STYLE) & WS_BORDER) != 0 ||
         (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

void PrintTo(const Template& value, std::ostream* out) { *out << value.name; }

class TemplateTest : public ::testing::TestWithParam<Template> {};

TEST_P(TemplateTest, HoldsItsControlsInOrderWithTheirTextsAndPlaces) {
  const Template& expected = GetParam();
  const PlainDialog dialog(expected.id);
  ASSERT_NE(dialog.Get(), nullptr);
  const HWND window = dialog.Get();

  EXPECT_EQ(TextOf(window), expected.caption);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  EXPECT_EQ((style & WS_SYSMENU) != 0, expected.systemMenu);
  EXPECT_NE(style & WS_CAPTION, 0);
  EXPECT_NE(style & DS_MODALFRAME, 0);
  EXPECT_EQ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, expected.appWindow);

  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_STREQ(font.lfFaceName, expected.font);
  const HDC screen = GetDC(nullptr);
  EXPECT_EQ(font.lfHeight, -MulDiv(expected.points, GetDeviceCaps(screen, LOGPIXELSY), 72));
  ReleaseDC(nullptr, screen);

  std::size_t index = 0;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT), ++index) {
    ASSERT_LT(index, expected.controls.size()) << "a control too many";
    const Control& control = expected.controls[index];
    SCOPED_TRACE(index);
    EXPECT_EQ(ClassOf(child), control.kind);
    EXPECT_EQ(static_cast<WORD>(GetDlgCtrlID(child)), static_cast<WORD>(control.id));
    if (control.text == nullptr) {
      EXPECT_EQ(GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
      EXPECT_NE(SendMessageW(child, STM_GETICON, 0, 0), 0);
    } else if (control.kind != std::string("ComboBox")) {
      EXPECT_EQ(TextOf(child), control.text);
    }
    EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0, control.tabStop);

    // Place and size are scaled each on its own, as the dialog manager does.
    RECT want = control.place;
    MapDialogRect(window, &want);
    RECT have{};
    GetWindowRect(child, &have);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&have), 2);
    EXPECT_EQ(have.left, want.left);
    EXPECT_EQ(have.top, want.top);
    if (control.place.right != 0) {
      EXPECT_EQ(have.right - have.left, want.right);
    }
    if (control.place.bottom != 0) {
      EXPECT_EQ(have.bottom - have.top, want.bottom);
    }
  }
  EXPECT_EQ(index, expected.controls.size());
}

INSTANTIATE_TEST_SUITE_P(Resources, TemplateTest, ::testing::ValuesIn(kTemplates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resources, ControlStylesTheWindowsRelyOn) {
  const PlainDialog main(IDD_MAIN);
  ASSERT_NE(main.Get(), nullptr);
  const auto styleOf = [&](int id) { return GetWindowLongW(GetDlgItem(main.Get(), id), GWL_STYLE); };
  EXPECT_EQ(styleOf(IDC_OPEN_BUTTON) & 0x0F, BS_DEFPUSHBUTTON) << "Enter presses 開く";
  EXPECT_EQ(styleOf(IDC_PORT_COMBO) & 0x03, CBS_DROPDOWNLIST);
  EXPECT_NE(styleOf(IDC_PORT_COMBO) & CBS_SORT, 0);
  EXPECT_NE(styleOf(IDC_IMAGE_PATH) & ES_READONLY, 0);
  EXPECT_NE(styleOf(IDC_IMAGE_PATH) & ES_AUTOHSCROLL, 0);
  EXPECT_TRUE(Bordered(GetDlgItem(main.Get(), IDC_IMAGE_PATH)));
}

TEST(Resources, AboutMenuText) { EXPECT_EQ(AfxLoadString(IDS_ABOUTBOX), u"バージョン情報 Lintor(&A)..."); }

TEST(Resources, IconHoldsSixteenThirtyTwoAndFortyEightPixelImages) {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14));  // group icon
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(bytes, nullptr);
  // A group header of three words, then entries of 14 bytes starting with width and height.
  const WORD count = *reinterpret_cast<const WORD*>(bytes + 4);
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = bytes + 6 + 14 * i;
    EXPECT_EQ(entry[0], entry[1]) << "square";
    sizes.push_back(entry[0]);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
}

TEST(Resources, ManifestAsksForCommonControlsSixAndNoElevation) {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // the process manifest
  ASSERT_NE(found, nullptr);
  const auto* text = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  const std::string manifest(text, SizeofResource(nullptr, found));
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

}  // namespace
