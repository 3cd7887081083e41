// The command line's two commands. Each returns the process exit status.
#pragma once

#include <string>

// One whole update of the device on `port` with the image at `imagePath`.
// `sendAsIs`: an image that no S-record loader takes is sent all the same.
int RunUpdate(const std::string& port, const std::string& imagePath, bool sendAsIs);

// Reports what a loader would reject in the image, without any port.
int RunCheck(const std::string& imagePath);

// The image path as the engine takes it: absolute, so that the operator's
// relative path and the log's current directory cannot be confused.
std::u16string AbsoluteImagePath(const std::string& utf8Path);

// The kept log's full name: the log is made in the current directory.
std::string LogPathForDisplay();
