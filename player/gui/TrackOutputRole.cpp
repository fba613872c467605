#include "TrackOutputRole.h"

#include <string>

#include "ContrAssignFields.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "PlayerView.h"

namespace zelvo {

namespace {
int32_t DatenProStimme::*ConnectorWord(int outputKind) {
    switch (outputKind) {
        case 1:
            return &DatenProStimme::IndividualMidiConnector;
        case 2:
            return &DatenProStimme::IndividualControllerConnector;
        default:
            return &DatenProStimme::IndividualAudioConnector;
    }
}

IndivOutput& TrackOutput(DatOnePlayerTrack& track, int outputKind) {
    switch (outputKind) {
        case 1:
            return track.IndivMidi;
        case 2:
            return track.IndivPb;
        default:
            return track.IndivAudio;
    }
}
}  // namespace

TrackOutputRole::TrackOutputRole(DatOnePlayerTrack& track, int voice, int outputKind)
    : track_(track), voice_(voice), outputKind_(outputKind) {}

int32_t TrackOutputRole::StoredOutput() const {
    if (voice_ < 0) return TrackOutput(track_, outputKind_).number.Load();
    return ChordsBoundInt(track_.Rules.get(), voice_, ConnectorWord(outputKind_)).Load();
}

void TrackOutputRole::StoreOutput(int32_t number) {
    if (voice_ < 0)
        TrackOutput(track_, outputKind_).number.Store(number);
    else
        ChordsBoundInt(track_.Rules.get(), voice_, ConnectorWord(outputKind_)).Store(number);
    // A new output's hint names the channel and controller from the start.
    ShowOutputChannels(track_, voice_);
}

bool TrackOutputRole::Unwired(int32_t number) const {
    return track_.Player.Wires().Individual(number - 1).empty();
}

int32_t TrackOutputRole::MakeOutput() {
    int32_t channel = track_.MidiChannel.Load();
    int32_t controller = track_.CurveController.Load();
    std::string name = track_.Name;
    if (voice_ >= 0) {
        channel = ChordsBoundInt(track_.Rules.get(), voice_, &DatenProStimme::MidiChannel).Load();
        controller = ChordsBoundInt(track_.Rules.get(), voice_, &DatenProStimme::ControllerNumber).Load();
        name += '-';
        name += VoiceLetter(voice_);
    }
    if (outputKind_ == 1) controller = -1;
    if (outputKind_ == 3) channel = controller = -1;
    int32_t made = 0;
    if (voice_ >= 0)
        track_.Player.CreateVoiceOutputs(name, channel, controller, voice_, &made);
    else
        track_.Player.CreateTrackOutputs(name, channel, controller, &made);
    return made;
}

void TrackOutputRole::DeleteOutput(int32_t number) {
    track_.Player.DeleteIndividualOutput(number);
}

void TrackOutputRole::RenewRoomHint() {
    if (auto* owner = dynamic_cast<RoomHintOwner*>(track_.Player.View)) owner->UpdateHintInRoomAnsicht();
}

void ShowOutputChannels(DatOnePlayerTrack& track, int voice) {
    int32_t channel = track.MidiChannel.Load();
    int32_t controller = track.CurveController.Load();
    int32_t midi = track.IndivMidi.number.Load();
    int32_t pb = track.IndivPb.number.Load();
    if (voice >= 0) {
        AkkordProduktionsRegeln* rules = track.Rules.get();
        channel = ChordsBoundInt(rules, voice, &DatenProStimme::MidiChannel).Load();
        controller = ChordsBoundInt(rules, voice, &DatenProStimme::ControllerNumber).Load();
        midi = ChordsBoundInt(rules, voice, &DatenProStimme::IndividualMidiConnector).Load();
        pb = ChordsBoundInt(rules, voice, &DatenProStimme::IndividualControllerConnector).Load();
    }
    // First line the channel, second the controller; an audio output names neither, and an
    // output the track does not have (0) is left alone.
    DatPlayer& player = track.Player;
    player.SetOutputHint(midi, std::to_string(channel), 1);
    player.SetOutputHint(pb, std::to_string(channel), 1);
    player.SetOutputHint(pb, std::to_string(controller), 0);
}

}  // namespace zelvo
