#pragma once
// What a Player's panel shows of its engine. The engine calls it on the GUI thread only;
// engine threads post a notification instead.
#include <cstdint>
#include <string>

namespace zelvo {

// The panel side of a Player.
class PlayerView {
public:
    virtual ~PlayerView() = default;
    // An individual output was made: its number (from 1), caption and wire kind (21..23).
    virtual void OutputAdded(int32_t number, const std::string& caption, int32_t kind) = 0;
    // The two hint lines of individual output `number` changed.
    virtual void OutputHintChanged(int32_t number, const std::string& first, const std::string& second) = 0;
    // Individual output `number` was deleted: its connector goes and the later ones move
    // down one number and up one row.
    virtual void OutputDeleted(int32_t /*number*/) {}
    // Individual output `number` shows a new caption.
    virtual void OutputCaptionChanged(int32_t /*number*/, const std::string& /*caption*/) {}
    // "Global Active" or a real-time assignment changed: the Active button and the hints.
    virtual void RemoteStateChanged() = 0;
    // Controllers or a Mode recall changed values: the open real-time control editors of
    // the Player's parameters show their inputs.
    virtual void RemoteValuesChanged() {}
};

class DatOnePlayerTrack;

// A track's panel in the open player editor, as its track names it. GUI thread only.
class TrackPanelView {
public:
    virtual ~TrackPanelView() = default;
    // The track's values changed from elsewhere (a controller, a Mode recall): the panel
    // shows what the track holds.
    virtual void RefreshFromTrack() = 0;
};

// The player editor's side of a Player, while it is open. GUI thread only.
class PlayerEditorView {
public:
    virtual ~PlayerEditorView() = default;
    // The track is about to be deleted: its panel goes, later panels move up one slot.
    virtual void TrackGoing(DatOnePlayerTrack* track) = 0;
    // The list changed (a track deleted or added): the panels are arranged anew.
    virtual void TracksChanged() = 0;
    // The track's play-algorithm area was closed.
    virtual void AlgorithmAreaClosed(DatOnePlayerTrack* track) = 0;
    // Controls follow the values controllers changed (and a Mode recall).
    virtual void RefreshAfterRemote() = 0;
    // "Global Active" changed.
    virtual void ShowActiveState() = 0;
    // The Player is being deleted: the editor goes before it does.
    virtual void PlayerGoing() {}
};

}  // namespace zelvo
