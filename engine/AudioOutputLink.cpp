/*
 * Keeps one flag per thread; a scope restores the value it found, so an inner scope's end leaves
 * it set.
 */
#include "AudioOutputLink.h"

namespace zelvo {

namespace {
thread_local bool tlsAudioThread = false;
}  // namespace

AudioThreadScope::AudioThreadScope() : previous_(tlsAudioThread) {
    tlsAudioThread = true;
}

AudioThreadScope::~AudioThreadScope() {
    tlsAudioThread = previous_;
}

bool OnAudioThread() {
    return tlsAudioThread;
}

}  // namespace zelvo
