/*
 * Builds, while compiling, the constant rows that tie each stored word of a track to an accessor
 * function, a range, a preset word and an image offset. The parameter rows come in three groups,
 * with placeholder rows filling the gaps so that a row's position is its TrackParameter index; the
 * settings without a name stand in a second table. From both tables an index by preset word is
 * derived, and a static_assert stops the build when two rows claim the same place. The public
 * functions at the end hand out references, spans and pointers into these tables. Nothing here
 * holds a track: the caller passes one to a row's accessor to reach the live word.
 */
#include "TrackParameters.h"

#include <limits>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "PlayerReceiveParameter.h"
#include "ReceiveParameter.h"
#include "Table.h"

namespace zelvo {

namespace {
// Both placeholder names must begin with this text, because IsPlaceholderParameter recognises them
// by that prefix.
constexpr char kPlaceholder[] = "Platzhalter";
constexpr char kMorePlaceholders[] = "Platzhalter, noch mehr";
constexpr TrackImageRecord kNone = TrackImageRecord::None;
constexpr TrackImageRecord kSettings = TrackImageRecord::Settings;
constexpr TrackImageRecord kChords = TrackImageRecord::ChordSettings;
// How the parameters' controls show them.
constexpr ControlKind kNumber = ControlKind::NumberField;
constexpr ControlKind kToggle = ControlKind::Toggle;
constexpr ControlKind kLong = ControlKind::LongNumberField;
constexpr ControlKind kBar = ControlKind::PriorityBar;
// With kAnyInt, the range of a word kept just as it was read.
constexpr int32_t kAnyWord = std::numeric_limits<int32_t>::min();

// The word the track keeps in member M, element K of array member M, member M of its rule set.
template <auto M>
TrackWord& Member(DatOnePlayerTrack& t) {
    // The member is a template argument, so each one gets a plain function of its own whose
    // address is a constant. That lets a row hold it as a simple function pointer inside a
    // constexpr table.
    return t.*M;
}
template <auto M, size_t K>
TrackWord& Element(DatOnePlayerTrack& t) {
    return (t.*M)[K];
}
template <auto M>
TrackWord& Rule(DatOnePlayerTrack& t) {
    // Rules is followed anew at each call, so the word belongs to the rule set the track has at
    // that moment. The track must have one before a chord rule's word is asked for.
    return (*t.Rules).*M;
}
template <size_t K, auto M>
TrackWord& Info(DatOnePlayerTrack& t) {
    // K picks the record in AlgorithmInfo and M the field within it, so four fields of three
    // records need twelve rows but just this one template.
    return t.AlgorithmInfo[K].*M;
}
template <auto O, auto M>
TrackWord& Output(DatOnePlayerTrack& t) {
    // O picks one of the track's IndivOutput members and M the field in it: on or number.
    return (t.*O).*M;
}

using T = DatOnePlayerTrack;
using R = AkkordProduktionsRegeln;

// A row that fills a gap in the parameter list. Its accessor is null, so callers must test word
// before calling it or going through WordOf. The -1 and kNone keep it out of the preset index and
// the image.
constexpr TrackWordRow Placeholder(const char* name) {
    return {{name, kNumber, 0, 127}, nullptr, -1, kNone, 0};
}

// Order is what matters here: each row's position has to equal its TrackParameter value, as
// nothing in a row repeats its index. Inserting or moving a row shifts the ones after it up to the
// next group.
constexpr std::array<TrackWordRow, kTrackParameterCount> MakeTrackParameterTable() {
    std::array<TrackWordRow, kTrackParameterCount> c{};
    // Read a row as name, control kind, minimum, maximum, accessor, preset word, image record,
    // image offset. "Audio Panning" thus ranges from -100 to 100, is word 26 of a preset and lies
    // at offset 344 of the settings record. The Mode buttons have -1: a preset does not hold them.
    const TrackWordRow first[] = {
        {{"Audio Panning", kNumber, -100, 100}, &Member<&T::AudioPanning>, 26, kSettings, 344},
        {{"Audio Pitch Clean", kNumber, 0, 100}, &Member<&T::AudioPitchClean>, 28, kSettings, 400},
        {{"Mute", kToggle, 0, 1}, &Member<&T::Mute>, 38, kSettings, 412},
        {{"Start-Stop", kToggle, 0, 1}, &Member<&T::StartStop>, 35, kSettings, 372},
        {{"Wait-Continue", kToggle, 0, 1}, &Member<&T::WaitContinue>, 37, kSettings, 380},
        {{"Freeze", kToggle, 0, 1}, &Member<&T::Freeze>, 36, kSettings, 376},
        {{"Mode 1", kToggle, 0, 1}, &Element<&T::ModeButtons, 0>, -1, kSettings, 388},
        {{"Mode 2", kToggle, 0, 1}, &Element<&T::ModeButtons, 1>, -1, kSettings, 392},
        {{"Mode 3", kToggle, 0, 1}, &Element<&T::ModeButtons, 2>, -1, kSettings, 396},
        {{"Play Speed", kNumber, -999, 999}, &Member<&T::PlaySpeed>, 18, kSettings, 312},
        {{"Pitch Register", kLong, 0, 127}, &Member<&T::PitchRegister>, 34, kSettings, 368},
        {{"More Less %", kNumber, 1, 200}, &Member<&T::MoreLess>, 12, kSettings, 284},
        {{"Move Notes %", kLong, -100, 100}, &Member<&T::MoveNotes>, 16, kSettings, 304},
        {{"Pitch + -", kNumber, -127, 127}, &Member<&T::Transpose>, 31, kSettings, 352},
        {{"Veloc. %", kNumber, 1, 200}, &Member<&T::VelocityPercent>, 21, kSettings, 324},
        {{"Legato %", kNumber, 1, 200}, &Member<&T::Legato>, 17, kSettings, 308},
        {{"Quick Comment", kLong, 0, 999}, &Member<&T::QuickComment>, 3, kSettings, 252},
        {{"Max Phrs. Length", kLong, 0, 100000}, &Member<&T::MaxPhraseLength>, 6, kSettings, 268},
        {{"Min Phrs. Length", kLong, 0, 100000}, &Member<&T::MinPhraseLength>, 7, kSettings, 272},
        {{"Min Rest Betw. Phr", kLong, 0, 100000}, &Member<&T::MinRest>, 4, kSettings, 260},
        {{"Max Rest Betw. Phr", kLong, 0, 100000}, &Member<&T::MaxRest>, 5, kSettings, 264},
    };
    // i runs on through all three groups. The 21 rows above fill 0 to 20, then the loop after them
    // adds placeholders at 21 to 29 until the chord group can start at 30.
    size_t i = 0;
    for (const TrackWordRow& p : first) c[i++] = p;
    while (i < kParamMaxDissonance) c[i++] = Placeholder(kPlaceholder);
    // These take 30 to 41. The first six live in the rule set and the chord record; the priorities
    // and the one by one mute are the track's own words in the settings record. Offsets count
    // within their own record, so equal numbers in different records would not collide.
    const TrackWordRow chords[] = {
        {{"Max. Dissonance", kNumber, 0, 127}, &Rule<&R::MaxDissonance>, -1, kChords, 32},
        {{"Min. Dissonance", kNumber, 0, 127}, &Rule<&R::MinDissonance>, -1, kChords, 36},
        {{"Contrary Motion", kToggle, 0, 1}, &Rule<&R::ContraryMotion>, -1, kChords, 44},
        {{"Rich Chords", kToggle, 0, 1}, &Rule<&R::RichChords>, -1, kChords, 20},
        {{"Parallel Chords OK", kToggle, 0, 1}, &Rule<&R::ParallelsAllowed>, -1, kChords, 24},
        {{"Horiz. Pitch Repet", kToggle, 0, 1}, &Rule<&R::RepetitionsAllowed>, -1, kChords, 16},
        {{"Prio. Vert. Intvl", kBar, 0, 127}, &Element<&T::ChordPriorities, 0>, -1, kSettings, 224},
        {{"Prio. Horiz. Intvl", kBar, 0, 127}, &Element<&T::ChordPriorities, 1>, -1, kSettings, 228},
        {{"Prio. Dissonance", kBar, 0, 127}, &Element<&T::ChordPriorities, 2>, -1, kSettings, 232},
        {{"Prio. Contr. Motion", kBar, 0, 127}, &Element<&T::ChordPriorities, 3>, -1, kSettings, 236},
        {{"Prio. Voice Range", kBar, 0, 127}, &Element<&T::ChordPriorities, 4>, -1, kSettings, 240},
        {{"One by One Mute %", kNumber, 0, 100}, &Member<&T::OneByOneMute>, -1, kSettings, 248},
    };
    for (const TrackWordRow& p : chords) c[i++] = p;
    while (i < kParamNumberOfUsedPhrases) c[i++] = Placeholder(kMorePlaceholders);
    // These take 50 to 58, after placeholders at 42 to 49.
    const TrackWordRow lines[] = {
        {{"Number of used Phrs", kNumber, 1, 100}, &Member<&T::NumberOfUsedPhrases>, 43, kSettings, 436},
        {{"Phrase Repeat Chance %", kNumber, 0, 100}, &Member<&T::PhraseRepeatChance>, 44, kSettings, 440},
        {{"Max. Phr. Length (Notes)", kNumber, 1, 999}, &Member<&T::MaxPhraseNotes>, 45, kSettings, 444},
        {{"Min. Phr. Length (ms.)", kLong, 0, 100000}, &Member<&T::MinPhraseTime>, 47, kSettings, 452},
        {{"Max. Phr. Length (ms.)", kLong, 0, 100000}, &Member<&T::MaxPhraseTime>, 46, kSettings, 448},
        {{"Lines Play Mel-Notes", kToggle, 0, 1}, &Member<&T::PlayMelodyNotes>, 39, kSettings, 420},
        {{"Lines Play Chord-Top-N", kToggle, 0, 1}, &Member<&T::PlayChordTop>, 40, kSettings, 424},
        {{"Lines Play Chord-Mid-N", kToggle, 0, 1}, &Member<&T::PlayChordMiddle>, 41, kSettings, 428},
        {{"Lines Play Chord-Bass-N", kToggle, 0, 1}, &Member<&T::PlayChordBass>, 42, kSettings, 432},
    };
    // i ends at 59, the size of the array. A row too many would index past the end, which a
    // constant evaluation refuses to compile; a row too few would leave the last one with a null
    // name and a null accessor.
    for (const TrackWordRow& p : lines) c[i++] = p;
    return c;
}

constexpr std::array<TrackWordRow, kTrackParameterCount> kTrackParameterTable = MakeTrackParameterTable();

// Unnamed: no controller reaches them.
constexpr TrackWordRow Setting(TrackWord& (*word)(DatOnePlayerTrack&), int32_t lo, int32_t hi,
                               int32_t presetWord, uint32_t imageOffset) {
    // An image offset of 0 means "not in the image" and turns the record into kNone, so readers
    // must look at record before they use imageOffset.
    return {{nullptr, ControlKind::None, lo, hi},
            word,
            presetWord,
            imageOffset != 0 ? kSettings : kNone,
            imageOffset};
}

using A = AlgorithmInfoRecord;
using O = IndivOutput;

// A new row goes where its image offset belongs, since the rows are listed by rising offset. The
// last two have offset 0 and so no place in the image, but they do have preset words, 2 and 32.
constexpr TrackWordRow kTrackSettingTable[] = {
    Setting(&Member<&T::PanelExpanded>, 0, 1, -1, 212),
    Setting(&Member<&T::ChordAreaShown>, 0, 1, -1, 216),
    Setting(&Member<&T::OneByOneMuteOrder>, 0, 3, -1, 244),
    Setting(&Member<&T::LastSampleIndex>, -1, kAnyInt, 1, 256),
    Setting(&Member<&T::ParallelRests>, 0, 1, 8, 276),
    Setting(&Member<&T::CutoffPhrase>, 0, 1, 9, 280),
    Setting(&Member<&T::KeepOrnamentVelocity>, 0, 1, 13, 292),
    Setting(&Member<&T::KeepOrnamentPitch>, 0, 1, 14, 296),
    Setting(&Member<&T::EvenOrnaments>, 0, 1, 15, 300),
    Setting(&Element<&T::UnreadWords, 0>, -kAnyInt, kAnyInt, 19, 316),
    Setting(&Element<&T::UnreadWords, 1>, -kAnyInt, kAnyInt, 20, 320),
    Setting(&Member<&T::MidiOn>, 0, 1, 22, 328),
    Setting(&Member<&T::MidiChannel>, 1, 16, 23, 332),
    Setting(&Member<&T::CurveController>, 0, 127, 24, 336),
    Setting(&Member<&T::PbOn>, 0, 1, 25, 340),
    Setting(&Member<&T::AudioOn>, 0, 1, 27, 348),
    Setting(&Member<&T::UnreadWord>, kAnyWord, kAnyInt, -1, 356),
    Setting(&Member<&T::CurrentMode>, 0, kModePresets - 1, -1, 384),
    Setting(&Member<&T::SampleIndex>, -1, kAnyInt, 29, 404),
    Setting(&Member<&T::UseOriginalSample>, 0, 1, 30, 408),
    Setting(&Member<&T::ChordsOn>, 0, 1, -1, 416),
    Setting(&Member<&T::PhraseChords>, 0, 2, 48, 456),
    Setting(&Info<0, &A::on>, 0, 1, 49, 460),
    Setting(&Info<0, &A::channel>, 1, 16, 50, 464),
    Setting(&Info<0, &A::controller>, 0, 127, 51, 468),
    Setting(&Info<0, &A::value>, 0, 127, 52, 472),
    Setting(&Info<1, &A::on>, 0, 1, 53, 476),
    Setting(&Info<1, &A::channel>, 1, 16, 54, 480),
    Setting(&Info<1, &A::controller>, 0, 127, 55, 484),
    Setting(&Info<1, &A::value>, 0, 127, 56, 488),
    Setting(&Info<2, &A::on>, 0, 1, 57, 492),
    Setting(&Info<2, &A::channel>, 1, 16, 58, 496),
    Setting(&Info<2, &A::controller>, 0, 127, 59, 500),
    Setting(&Info<2, &A::value>, 0, 127, 60, 504),
    Setting(&Output<&T::IndivMidi, &O::on>, 0, 1, -1, 508),
    Setting(&Output<&T::IndivPb, &O::on>, 0, 1, -1, 512),
    Setting(&Output<&T::IndivAudio, &O::on>, 0, 1, -1, 516),
    Setting(&Output<&T::IndivMidi, &O::number>, 0, kMaxPlayerOutputs, -1, 520),
    Setting(&Output<&T::IndivPb, &O::number>, 0, kMaxPlayerOutputs, -1, 524),
    Setting(&Output<&T::IndivAudio, &O::number>, 0, kMaxPlayerOutputs, -1, 528),
    // Kept by the presets only.
    Setting(&Member<&T::Resting>, 0, 1, 2, 0),
    Setting(&Member<&T::RecentPitchIndex>, 0, kRecentPitches - 1, 32, 0),
};

// Inverts the two tables: the row whose presetWord is 26 is found at rows[26]. Entries no row
// claims stay null, which are 0, 10, 11 and 33 up to word 60. A presetWord of kModePresetWords or
// more would stop the build.
constexpr std::array<const TrackWordRow*, kModePresetWords> MakePresetRows() {
    std::array<const TrackWordRow*, kModePresetWords> rows{};
    // The loop variable must stay a reference: the address kept is that of the row in the constant
    // table, where a copy would be gone after the iteration.
    for (const TrackWordRow& r : kTrackParameterTable)
        if (r.presetWord > 0) rows[static_cast<size_t>(r.presetWord)] = &r;
    for (const TrackWordRow& r : kTrackSettingTable)
        if (r.presetWord > 0) rows[static_cast<size_t>(r.presetWord)] = &r;
    return rows;
}

constexpr std::array<const TrackWordRow*, kModePresetWords> kPresetRows = MakePresetRows();

// Each preset word and each image word is kept by one row at most.
constexpr bool EachPlaceOnce() {
    // Counts how many rows claim each place; anything above one fails the check. Without it a
    // second row with the same preset word would silently replace the first in MakePresetRows.
    std::array<int, kModePresetWords> presets{};
    // Indexed directly by image offset, so the sizes must exceed the largest offset of each
    // record, now 528 here and 44 for the chords. A larger offset stops the build until the array
    // grows.
    std::array<int, 600> settings{};
    std::array<int, 200> chords{};
    const auto count = [&](const TrackWordRow& r) {
        // Rows with -1 are skipped, as many of them share that value; the record tests likewise
        // pass over rows outside the image.
        if (r.presetWord > 0) ++presets[static_cast<size_t>(r.presetWord)];
        if (r.record == kSettings) ++settings[r.imageOffset];
        if (r.record == kChords) ++chords[r.imageOffset];
    };
    for (const TrackWordRow& r : kTrackParameterTable) count(r);
    for (const TrackWordRow& r : kTrackSettingTable) count(r);
    for (const int n : presets)
        if (n > 1) return false;
    for (const int n : settings)
        if (n > 1) return false;
    for (const int n : chords)
        if (n > 1) return false;
    return true;
}
static_assert(EachPlaceOnce(), "no two rows share a preset word or an image word");
}  // namespace

const std::array<TrackWordRow, kTrackParameterCount>& TrackParameterTable() {
    return kTrackParameterTable;
}

// Includes the two rows that have no image record, so a walk over the image has to skip those with
// record None.
std::span<const TrackWordRow> TrackSettingTable() {
    return kTrackSettingTable;
}

// Total over all ints: zero, negative and too large numbers give null, as do words without a row.
// The test for w > 0 comes before the cast, which would turn a negative number into a huge index.
// Word 26 gives the "Audio Panning" row.
const TrackWordRow* PresetWordRow(int w) {
    return w > 0 && w < kModePresetWords ? kPresetRows[static_cast<size_t>(w)] : nullptr;
}

// Positions must follow VoiceParameter, each maximum before its minimum. "Audio Panning" and
// "Mute" are also names of track parameters, so a name alone does not tell which list it comes
// from.
const std::array<PlayerParameterInfo, kVoiceParameters>& VoiceParameterCatalogue() {
    static const std::array<PlayerParameterInfo, kVoiceParameters> catalogue{{
        {"Max Horiz. Intvl", kNumber, -127, 127},
        {"Min Horiz. Intvl", kNumber, -127, 127},
        {"Max Voice Range", kNumber, 0, 127},
        {"Min Voice Range", kNumber, 0, 127},
        {"Transpose", kNumber, -127, 127},
        {"Volume-Velocity %", kNumber, 1, 200},
        {"Audio Panning", kNumber, -100, 100},
        {"Pitch Clean %", kNumber, 0, 100},
        {"Mute", kToggle, 0, 1},
        {"Max Vertical Intvl", kNumber, 0, 127},
        {"Min Vertical Intvl", kNumber, 0, 127},
    }};
    return catalogue;
}

// Matches by prefix, so a real parameter must not be given a name that starts this way. The rows
// of TrackSettingTable have a null name, which must not be turned into a std::string for this
// call.
bool IsPlaceholderParameter(const std::string& name) {
    return name.starts_with(kPlaceholder);
}

bool IsModeParameter(int index) {
    // Relies on the three Mode values being consecutive, 6 to 8; any other index, negative ones
    // included, gives false.
    return index >= kParamMode1 && index <= kParamMode3;
}

// Defined here because the header just declares PlayerReceiveParameter and Table, and a unique_ptr
// needs the complete type to delete its object. All pointers start out null.
TrackVoiceParameters::TrackVoiceParameters() = default;
// Members go in reverse order of declaration, so the Tables are destroyed before the Parameters.
TrackVoiceParameters::~TrackVoiceParameters() = default;

}  // namespace zelvo
