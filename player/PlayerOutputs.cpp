// The Player's individual outputs: made, captioned, hinted, renumbered and deleted on the
// GUI thread, as the track panels ask.
#include <algorithm>
#include <string>
#include <utility>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {

std::string OutputCaption(const std::string& trackName, const char* suffix) {
    const size_t start = trackName.find_first_not_of(' ');
    std::string name = start == std::string::npos ? std::string{} : trackName.substr(start);
    if (name.size() > 10) name = name.substr(0, 9) + "...";
    return name + suffix;
}

}  // namespace

void DatPlayer::AppendOutput(const std::string& caption, int32_t kind, int32_t* number) {
    if (IndividualOutputCount >= kMaxPlayerOutputs) {
        engine_.Dialogs().MessageBox(
            "A Player has at most " + std::to_string(kMaxPlayerOutputs) + " individual outputs.", "Player",
            DialogButtons::Ok);
        if (number != nullptr) *number = 0;
        return;
    }
    ++IndividualOutputCount;
    outputHints_.resize(static_cast<size_t>(IndividualOutputCount));
    if (number != nullptr) *number = IndividualOutputCount;
    // The engine side is the individual list number - 1, made when its first wire is.
    if (View != nullptr) View->OutputAdded(IndividualOutputCount, caption, kind);
}

void DatPlayer::CreateTrackOutputs(const std::string& trackName, int32_t channel, int32_t controller,
                                   int32_t* number) {
    if (controller >= 0)
        AppendOutput(OutputCaption(trackName, " Pb/Ct.   "), kKindTrackFirst + 1, number);
    else if (channel < 0)
        AppendOutput(OutputCaption(trackName, " Aud.   "), kKindTrackFirst + 2, number);
    else
        AppendOutput(OutputCaption(trackName, " Mid.   "), kKindTrackFirst, number);
}

void DatPlayer::CreateVoiceOutputs(const std::string& trackName, int32_t channel, int32_t controller,
                                   int32_t /*voice*/, int32_t* number) {
    CreateTrackOutputs(trackName, channel, controller, number);
}

void DatPlayer::SetOutputHint(int32_t number, const std::string& text, int32_t first) {
    if (number < 1 || number > IndividualOutputCount) return;
    auto& hints = outputHints_[static_cast<size_t>(number - 1)];
    (first != 0 ? hints.first : hints.second) = text;
    if (View != nullptr) View->OutputHintChanged(number, hints.first, hints.second);
}

void DatPlayer::SetOutputCaption(int32_t number, const std::string& caption) {
    if (number < 1 || number > IndividualOutputCount) return;
    if (View != nullptr) View->OutputCaptionChanged(number, caption);
}

void DatPlayer::DeleteIndividualOutput(int32_t number) {
    if (number < 1 || number > IndividualOutputCount) return;
    const auto renumber = [number](int32_t n) { return n == number ? 0 : n > number ? n - 1 : n; };
    const int32_t count = IClamp(0, kMaxPlayerTracks, TrackCount.Load());
    for (int32_t t = 0; t < count; ++t) {
        DatOnePlayerTrack* track = Tracks[static_cast<size_t>(t)];
        if (track == nullptr) continue;
        for (IndivOutput* o : {&track->IndivMidi, &track->IndivPb, &track->IndivAudio})
            o->number = renumber(o->number.Load());
        if (track->Rules == nullptr) continue;
        // The slow thread reads the voices under the rule set's lock.
        track->Rules->Edit([&](AkkordProduktionsRegeln& r) {
            for (DatenProStimme& d : r.Voices)
                for (int32_t* n : {&d.IndividualMidiConnector, &d.IndividualControllerConnector,
                                   &d.IndividualAudioConnector})
                    *n = renumber(*n);
        });
    }
    const size_t gone = static_cast<size_t>(number - 1);
    if (gone < outputHints_.size())
        outputHints_.erase(outputHints_.begin() + static_cast<std::ptrdiff_t>(gone));
    // Meters only show; what an engine thread writes meanwhile is gone with the next reading.
    for (size_t i = gone; i + 1 < static_cast<size_t>(IndividualOutputCount); ++i) {
        outputMeters_[i].target.store(outputMeters_[i + 1].target.load(std::memory_order_relaxed),
                                      std::memory_order_relaxed);
        outputMeters_[i].clip.store(outputMeters_[i + 1].clip.load(std::memory_order_relaxed),
                                    std::memory_order_relaxed);
    }
    outputMeters_[static_cast<size_t>(IndividualOutputCount - 1)].target.store(0, std::memory_order_relaxed);
    outputMeters_[static_cast<size_t>(IndividualOutputCount - 1)].clip.store(0, std::memory_order_relaxed);
    --IndividualOutputCount;
    EraseIndividualList(number - 1);
    if (View != nullptr) View->OutputDeleted(number);
}

std::pair<std::string, std::string> DatPlayer::OutputHints(int32_t number) const {
    if (number < 1 || static_cast<size_t>(number) > outputHints_.size()) return {};
    return outputHints_[static_cast<size_t>(number - 1)];
}

void DatPlayer::SetOutputNumberCounter(int32_t n) {
    OutputNumberCounter = IClamp(0, kMaxPlayerOutputs, n);
}

std::string VoiceLetter(int v) {
    static constexpr char kVoiceLetters[] = "ABCDEFGHIKLMNOPQRSTUVWXYZ";
    if (v < 0 || v >= 25) return {};
    return std::string(1, kVoiceLetters[v]);
}

void DatPlayer::RemakeIndividualOutputs(int32_t last, int32_t first) {
    renumbered_.clear();
    // Listed first and made once each: a number rewritten on the way is not met again, and
    // numbers from files never run the loop past the connector table.
    struct Pending {
        int32_t number;
        std::function<int32_t()> make;      // makes the output, returns its new number
        std::function<void(int32_t)> keep;  // writes the new number back
    };
    std::vector<Pending> pending;
    const int32_t top = std::min(last, kMaxPlayerOutputs);
    const auto add = [&](int32_t on, int32_t number, std::function<int32_t()> make,
                         std::function<void(int32_t)> keep) {
        if (on != 0 && number > first && number <= top)
            pending.push_back({number, std::move(make), std::move(keep)});
    };
    const int32_t count = IClamp(0, kMaxPlayerTracks, TrackCount.Load());
    for (int32_t t = 0; t < count; ++t) {
        DatOnePlayerTrack* track = Tracks[static_cast<size_t>(t)];
        if (track == nullptr) continue;
        const auto trackOutput = [this, track](IndivOutput& o, int32_t channel, int32_t controller) {
            return [this, track, &o, channel, controller] {
                int32_t number = o.number.Load();
                CreateTrackOutputs(track->Name, channel, controller, &number);
                return number;
            };
        };
        const auto keepTrack = [](IndivOutput& o) { return [&o](int32_t n) { o.number = n; }; };
        add(track->IndivMidi.on, track->IndivMidi.number,
            trackOutput(track->IndivMidi, track->MidiChannel, -1), keepTrack(track->IndivMidi));
        add(track->IndivPb.on, track->IndivPb.number,
            trackOutput(track->IndivPb, track->MidiChannel, track->CurveController),
            keepTrack(track->IndivPb));
        add(track->IndivAudio.on, track->IndivAudio.number, trackOutput(track->IndivAudio, -1, -1),
            keepTrack(track->IndivAudio));
        if (track->Rules == nullptr) continue;
        AkkordProduktionsRegeln* rules = track->Rules.get();
        const auto& voices = rules->Voices;
        for (size_t v = 0; v < voices.size(); ++v) {
            const DatenProStimme& d = voices[v];
            const std::string name = track->Name + "-" + VoiceLetter(static_cast<int>(v));
            const auto voiceOutput = [this, name, v](int32_t number, int32_t channel, int32_t controller) {
                return [this, name, v, number, channel, controller] {
                    int32_t n = number;
                    CreateVoiceOutputs(name, channel, controller, static_cast<int32_t>(v), &n);
                    return n;
                };
            };
            // The slow thread reads the voices under the rule set's lock.
            const auto keepVoice = [rules, v](int32_t DatenProStimme::*field) {
                return [rules, v, field](int32_t n) {
                    rules->Edit([&](AkkordProduktionsRegeln& r) {
                        if (v < r.Voices.size()) r.Voices[v].*field = n;
                    });
                };
            };
            add(d.IndividualMidiOutput, d.IndividualMidiConnector,
                voiceOutput(d.IndividualMidiConnector, d.MidiChannel, -1),
                keepVoice(&DatenProStimme::IndividualMidiConnector));
            add(d.IndividualControllerOutput, d.IndividualControllerConnector,
                voiceOutput(d.IndividualControllerConnector, d.MidiChannel, d.ControllerNumber),
                keepVoice(&DatenProStimme::IndividualControllerConnector));
            add(d.IndividualAudioOutput, d.IndividualAudioConnector,
                voiceOutput(d.IndividualAudioConnector, -1, -1),
                keepVoice(&DatenProStimme::IndividualAudioConnector));
        }
    }
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.number < b.number; });
    for (const Pending& p : pending) {
        const int32_t made = p.make();
        p.keep(made);
        // Outputs saved under one number: the wires stored there follow the first.
        if (made != 0) renumbered_.emplace(p.number, made);
    }
}

int32_t DatPlayer::RenumberedOutput(int32_t number) const {
    const auto it = renumbered_.find(number);
    return it != renumbered_.end() ? it->second : 0;
}

int32_t DatPlayer::RoomSlotOf(WireListId id, int32_t slot) const {
    if (id != WireListId::Individual) return slot;
    return RenumberedOutput(slot + 1) - 1;
}

}  // namespace zelvo
