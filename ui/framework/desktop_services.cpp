#include "desktop_services.h"

#include <chrono>

#include "open_file_dialog.h"
#include "win_text.h"

namespace {

class Win32Desktop final : public DesktopServices {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override {
    return MessageBoxW(request.owner, ToWide(request.text).c_str(), ToWide(request.caption).c_str(),
                       request.type);
  }

  std::optional<std::u16string> ChooseFileToOpen(const OpenFileRequest& request) override {
    return ShowOpenFileDialog(request);
  }

  std::int64_t CurrentTime() override {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace

DesktopServices& SystemDesktop() {
  static Win32Desktop desktop;
  return desktop;
}
