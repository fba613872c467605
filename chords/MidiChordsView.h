#pragma once
// What the open chords editor shows of its MidiChords module. Qt-free: the editor
// implements it and tells the module while it is open. GUI thread only.

namespace zelvo {

// The chords editor as the engine object sees it.
class MidiChordsEditorView {
public:
    virtual ~MidiChordsEditorView() = default;
    // The voices' mutes changed: the rows of muted voices are greyed.
    virtual void RecolourVoiceRows() = 0;
    // The module's active flag changed elsewhere: the editor's Active button follows.
    virtual void ShowActive(bool down) = 0;
};

}  // namespace zelvo
