// The command line's commands. Each returns the process exit status.
#pragma once

#include <string>

#include "command_line.h"
#include "console_output.h"

// One whole update of the device on options.port with the image options.image.
int RunUpdate(const UpdateOptions& options, ConsoleOutput& console);

// Reports what a loader would reject in the image, without any port.
int RunCheck(const std::string& imagePath);

// Lists the serial ports; with `namesOnly` just their names and aliases.
int RunPorts(bool namesOnly);

// The image path as the engine takes it: absolute, so that the operator's
// relative path and the log's current directory cannot be confused.
std::u16string AbsoluteImagePath(const std::string& utf8Path);
