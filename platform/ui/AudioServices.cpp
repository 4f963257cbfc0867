/*
 * Turns each sound request into a single log line, worded separately for the vibration id.
 */
#include "platform/ui/AudioServices.h"

#include "platform/foundation/Log.h"

namespace zd {

void AudioServicesPlaySystemSound(SystemSoundID sound) {
    if (sound == kSystemSoundID_Vibrate) zlog("Vibration asked for; this machine does not vibrate");
    else zlog("System sound %u asked for; this machine plays no system sounds", sound);
}

} // namespace zd
