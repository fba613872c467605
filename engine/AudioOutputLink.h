#pragma once
// The audio engine as engine modules reach it: the output half being prepared, the voice
// mixer's audio notes and the current output module. The audio library implements it and
// installs itself in ZelvoEngine::AudioOutput; the engine never links that library.
#include <cstddef>
#include <cstdint>

namespace zelvo {

class MidiModul;
struct Asio_IO_Info;
struct EineAudioNote;

// How engine modules reach the audio engine without linking it.
class AudioOutputLink {
public:
    virtual ~AudioOutputLink() = default;

    // `m` passed audio or an audio note last: its envelope now drives the output limiter.
    // Any engine thread, inside a read section in which `m` is reachable.
    virtual void SetAudioOutModule(MidiModul* m) = 0;
    // Adds an interleaved stereo block into the output half being prepared: the first
    // block of a call is copied, later ones are added. The audio thread.
    virtual void MixIntoOutputBuffer(const float* block, int count) = 0;
    // Queue audio notes with the voice mixer (a note whose free-when-finished flag is set
    // is the mixer's from then on); any thread.
    virtual void AddNote(EineAudioNote* note) = 0;
    virtual void AddNoteWithSamples(EineAudioNote* note, const float* samples) = 0;
    virtual void UpdateLength(EineAudioNote* note) = 0;
    // Every live voice of `owner` fades out (a player track passes its event number). Any
    // thread but audio.
    virtual void ReleaseOwner(int32_t /*owner*/) {}
    // The GUI thread, when `m` is deleted: the audio side stops naming it. Called when it
    // is unpublished, and again a grace period later, when no engine thread can set it any
    // more, before the last grace period that precedes its freeing.
    virtual void ForgetModule(const MidiModul* m) = 0;
    // The driver's rate; 0 while no stream is prepared. Any thread.
    virtual int32_t SampleRate() const { return 0; }
    // The stream record the audio thread keeps; null when there is none. Any thread, as
    // the record's own rules say.
    virtual const Asio_IO_Info* StreamRecord() const { return nullptr; }
    // Frees the notes the mixer has finished with; returns how many. The slow thread.
    virtual size_t FreeParkedAudioNotes() { return 0; }
    // Whether notes wait to be freed; any thread.
    virtual bool HasParkedAudioNotes() const { return false; }
};

// Marks the calling thread as the audio thread while it lives: what must not allocate
// there (preparing an audio note) is handed to the slow thread instead.
class AudioThreadScope {
public:
    AudioThreadScope();
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;

private:
    bool previous_;
};
bool OnAudioThread();

}  // namespace zelvo
