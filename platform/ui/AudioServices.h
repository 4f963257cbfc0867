// System sounds and vibration.
//
// This machine has neither the phone's system sounds nor a vibration motor:
// playing one is a no-op that leaves a line in the log, so a caller's
// "vibrate" still shows up when the log is read.
#pragma once

#include <cstdint>

namespace zd {

using SystemSoundID = std::uint32_t;

// The platform's id for "vibrate the device".
inline constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;

void AudioServicesPlaySystemSound(SystemSoundID sound);

} // namespace zd
