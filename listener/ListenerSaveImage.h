#pragma once
// The Listener panel's save image: 164,300 bytes in room files and on the clipboard,
// written and read field by field at their stored offsets. Writing goes over the image the
// panel keeps, so words no writer fills keep what they held (zeros in a new panel) and a
// saved, opened and saved again room gives the same bytes. Reading treats the image as
// untrusted: slot indexes, counts, names, channels, controllers, switches, the sort order
// and the surprise factors are bounded before they are used. Qt-free, so the room image
// check and its fuzz target use it. GUI thread (it changes the Listener's settings).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelvo {

// The Listener module's engine (Dat: the engine half of a module).
class DatListener;

// Offsets and sizes of the stored layout.
namespace listener_image {
inline constexpr size_t kSize = 164300;
inline constexpr size_t kTop = 0;
inline constexpr size_t kLeft = 4;
inline constexpr size_t kParameters = 8;
inline constexpr size_t kParameterRecordBytes = 120;
inline constexpr size_t kListening = 12968;
inline constexpr size_t kMemoryNotes = 12972;
inline constexpr size_t kMemorySamples = 12976;
inline constexpr size_t kMainWindow = 12980;
inline constexpr size_t kAuxWindow = 12984;
inline constexpr size_t kMaxIntervalRest = 12988;
inline constexpr size_t kChordDeltaTime = 12992;
inline constexpr size_t kMinGroupRest = 12996;
inline constexpr size_t kMinGroupNoteLength = 13000;
inline constexpr size_t kIgnoreRestsBelow = 13004;
inline constexpr size_t kOnThreshold = 13008;
inline constexpr size_t kOffThreshold = 13012;
inline constexpr size_t kLongTEval = 13016;
inline constexpr size_t kShortTEval = 13020;
inline constexpr size_t kSurpriseAttack = 13024;
inline constexpr size_t kSurpriseDecay = 13028;
inline constexpr size_t kMaxLoopLength = 13032;
inline constexpr size_t kSwitches = 13036;  // seven words
inline constexpr size_t kScrollPosition = 13064;
inline constexpr size_t kSortOrder = 13068;
inline constexpr size_t kGotoEntry = 13072;
inline constexpr size_t kShowAux = 13076;
inline constexpr size_t kShowMelodyChords = 13080;
inline constexpr size_t kTableCount = 13084;
inline constexpr size_t kControlTableCount = 13088;
inline constexpr size_t kTableRecords = 13092;
inline constexpr size_t kTableRecordBytes = 1236;
inline constexpr int kTableRecordCount = 120;
inline constexpr size_t kControlRecords = 161412;
inline constexpr int kControlRecordCount = 2;
inline constexpr size_t kModuleName = 163884;
inline constexpr size_t kNameBytes = 200;
inline constexpr size_t kLeftBeforeGroup = 164084;
inline constexpr size_t kTopBeforeGroup = 164088;
inline constexpr size_t kGroupState = 164092;
inline constexpr size_t kGroupName = 164096;
inline constexpr size_t kGroupLabelWanted = 164296;
// Inside a table record.
inline constexpr size_t kTrueValues = 4;
inline constexpr size_t kScaledValues = 516;
inline constexpr size_t kRecordName = 1032;
inline constexpr size_t kRecordSlot = 1232;
// How many of the Listener's table copies the count looks at.
inline constexpr int kCountedTableSlots = 200;
}  // namespace listener_image

// What the image holds of the panel itself: place, name and group.
struct ListenerPanelImage {
    int32_t top = 0;
    int32_t left = 0;
    std::string name;  // at most 199 characters are stored
    int32_t leftBeforeGroup = -1;
    int32_t topBeforeGroup = -1;
    int32_t groupState = 0;
    std::string groupName;
    int32_t groupLabelWanted = 0;
};

// Fills `image` (grown to the layout's size with zeros when shorter) from the Listener, its
// memory, evaluation, window state and tables, and from the panel's fields.
void WriteListenerImage(std::vector<uint8_t>& image, DatListener& listener, const ListenerPanelImage& panel);

// Applies a stored image (already laid over the panel's current one, so it has the
// layout's size) to the Listener: settings, window state, memory sizes (a changed size
// rebuilds the memory) and the tables in the slots the records name. Returns the panel's
// fields, bounded.
ListenerPanelImage ReadListenerImage(std::span<const uint8_t> image, DatListener& listener);

// What is wrong with a stored image before any panel is built: a position beyond reach, or
// an image that ends inside a position or a memory size. Everything else is bounded when it
// is read, a memory size as the settings fields take a typed one.
std::string ListenerImageProblem(std::span<const uint8_t> stored);

// The memory-size rules the settings fields apply to a typed or stored size: a value below
// the minimum becomes the minimum, one above the maximum is refused (-1).
int32_t AcceptedMemoryNotes(int64_t notes);
int32_t AcceptedMemorySamples(int64_t samples);

}  // namespace zelvo
