// A desktop for window tests: message boxes are recorded and answered at
// once, the open-file dialog answers from a list, and the clock is set by
// the test.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop_services.h"

struct ShownBox {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
};

class FakeDesktop final : public DesktopServices {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override {
    boxes.push_back({request.owner, request.text, request.caption, request.type});
    if (onBox) onBox(boxes.back());
    return IDOK;
  }

  std::optional<std::u16string> ChooseFileToOpen(const OpenFileRequest& request) override {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }

  std::int64_t CurrentTime() override { return now; }

  std::vector<ShownBox> boxes;
  // Runs while the box is up, before the operator's OK.
  std::function<void(const ShownBox&)> onBox;
  std::vector<OpenFileRequest> fileRequests;
  // The next answers of the open-file dialog; nothing is a cancel.
  std::deque<std::optional<std::u16string>> fileAnswers;
  std::int64_t now = 1'700'000'000;
};
