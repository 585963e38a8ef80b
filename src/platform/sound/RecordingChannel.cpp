/*
 * Sets the channel's volume and logs each change in call order.
 */
#include "platform/sound/RecordingChannel.h"

namespace pelmo {

void RecordingChannel::setVolume(double volume) {
    volume_ = volume;
    volumeChanges_.push_back(volume);
}

}  // namespace pelmo
