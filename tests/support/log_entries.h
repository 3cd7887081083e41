// The transfer log's entry headers spelled out by hand, as an operator or a
// support script reads them in a kept log. One test holds them together
// with the host's own spelling, so a changed header fails until both agree.
#pragma once

namespace words {

inline constexpr char16_t kLogStartEntry[] = u"****[LOG START]****\n";
inline constexpr char16_t kSendDataEntry[] = u"****[SEND_DATA]****\n";
inline constexpr char16_t kRcvbufEntry[] = u"****[RECIEVE_DATA rcvbuf]****\n";
inline constexpr char16_t kChkbufEntry[] = u"****[RECIEVE_DATA chkbuf]****\n";
inline constexpr char16_t kSectEraseEntry[] = u"[RCV Sect Erase]\n";
inline constexpr char16_t kSectWriteWaitEntry[] = u"[WAIT 2SEC]\n";
inline constexpr char16_t kIntervalOverEntry[] = u"[INTERVAL OVER]\n";
inline constexpr char16_t kImageSendEntry[] = u"****MOT_DATA_SEND***\n";
inline constexpr char16_t kImageSentEntry[] = u"[END MOTDATA SEND]\n";
inline constexpr char16_t kVerdictCycleEntry[] = u"[WAIT 1SEC]\n";
inline constexpr char16_t kRcvbuf2Entry[] = u"****[RECIEVE_DATA rcvbuf2]****\n";
inline constexpr char16_t kChkbuf2Entry[] = u"****[RECIEVE_DATA chkbuf2]****\n";
inline constexpr char16_t kResetEntry[] = u"[SEND_!!RESET]\n";
inline constexpr char16_t kResetFailedEntry[] = u"[AT !!RESET SEND ERROR]\n";

// Endings of this program's own.
inline constexpr char16_t kPortLostEntry[] = u"[PORT LOST]\n";
inline constexpr char16_t kCancelledEntry[] = u"[CANCELLED]\n";
inline constexpr char16_t kDeviceSilentEntry[] = u"[DEVICE SILENT]\n";
inline constexpr char16_t kThreadNotStartedEntry[] = u"[TRANSFER THREAD NOT STARTED]\n";
inline constexpr char16_t kPortNotWritableEntry[] = u"[PORT NOT WRITABLE]\n";
inline constexpr char16_t kChatterLimitEntry[] = u"[CHATTER LIMIT]\n";
inline constexpr char16_t kEraseLimitEntry[] = u"[ERASE LIMIT]\n";
inline constexpr char16_t kVerdictWaitLimitEntry[] = u"[VERDICT WAIT LIMIT]\n";
inline constexpr char16_t kImageReadErrorEntry[] = u"[IMAGE READ ERROR]\n";
inline constexpr char16_t kImageChangedEntry[] = u"[IMAGE CHANGED]\n";
inline constexpr char16_t kImageRefusedEntry[] = u"[IMAGE REFUSED]\n";

}  // namespace words
