// What a Windows device instance ID ("USB\VID_0403&PID_6001\A50285BI") says
// of the USB device behind a COM port. Plain text, so both builds test it.
#pragma once

#include <string>
#include <string_view>

struct UsbInstance {
  enum class Kind {
    kNotUsbDevice,  // another bus, a driver's own node (FTDIBUS\...) or one
                    // interface of a composite device: the USB device is a parent
    kNoSerial,      // the USB device itself, which reports no serial number
    kSerial,        // the USB device itself, with its serial number
  };
  Kind kind = Kind::kNotUsbDevice;
  std::string serialNumber;
};

UsbInstance ReadUsbInstanceId(std::string_view instanceId);
