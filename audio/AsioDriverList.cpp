/*
 * Keeps a list of audio drivers taken from a catalog and owns the driver objects opened through
 * it. The base class works by index, while the derived one adds a current index and finds drivers
 * by their cut names. Loading a driver closes the current one before opening the next and falls
 * back to the old one on failure. Refreshing rebuilds the entries around the open driver without
 * closing it.
 */
#include "AsioDriverList.h"

#include <algorithm>

namespace zelvo {

namespace {

bool ContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The first bytes of `s`, at most `limit`, without splitting a character.
std::string Prefix(const std::string& s, size_t limit) {
    if (s.size() <= limit) return s;
    // The text is longer than limit here, so s[n] can be read. With limit 28 and a two-byte
    // character at bytes 27 and 28, s[28] is a continuation byte, so n drops to 27 and the whole
    // character is left out.
    size_t n = limit;
    while (n > 0 && ContinuationByte(s[n])) --n;
    return s.substr(0, n);
}

}  // namespace

std::string CutDriverName(const std::string& name, size_t size) {
    // Below 4 the unsigned size - 4 would wrap round to a huge limit.
    if (size < 4) return {};
    if (name.size() < size) return name;
    return Prefix(name, size - 4) + "...";
}

AsioDriverList::AsioDriverList(AsioDriverCatalog& catalog) : catalog_(catalog) {
    const std::vector<std::string> names = catalog_.DriverNames();
    for (size_t i = 0; i < names.size(); ++i)
        entries_.push_back({Prefix(names[i], kDriverNameLongest), static_cast<int>(i), nullptr});
}

AsioDriverList::~AsioDriverList() = default;

int AsioDriverList::GetDriverName(int index, std::string& text, size_t size) const {
    text.clear();
    if (index < 0 || index >= GetDriverCount()) return kAsioNoSuchDriver;
    text = CutDriverName(entries_[static_cast<size_t>(index)].name, size);
    return kAsioOk;
}

int AsioDriverList::OpenDriver(int index, AsioDriver*& out) {
    out = nullptr;
    if (index < 0 || index >= GetDriverCount()) return kAsioNoSuchDriver;
    Entry& e = entries_[static_cast<size_t>(index)];
    if (e.driver != nullptr) return kAsioAlreadyOpen;
    // Refresh leaves -1 on a driver the catalog no longer lists; once closed, such an entry cannot
    // be opened again.
    if (e.catalogIndex < 0) return kAsioFailed;
    e.driver = catalog_.OpenDriver(e.catalogIndex);
    if (e.driver == nullptr) return kAsioFailed;
    out = e.driver.get();
    return kAsioOk;
}

int AsioDriverList::CloseDriver(int index) {
    if (index >= 0 && index < GetDriverCount()) entries_[static_cast<size_t>(index)].driver.reset();
    return kAsioOk;
}

bool AsioDrivers::GetCurrentDriverName(std::string& text) const {
    text.clear();
    if (current_ < 0) return false;
    return GetDriverName(current_, text) == kAsioOk;
}

AsioDriver* AsioDrivers::CurrentDriver() const {
    return current_ >= 0 ? entries_[static_cast<size_t>(current_)].driver.get() : nullptr;
}

// Because cut names are compared, two long names that share their first 28 bytes look alike, and
// the earlier entry wins.
int AsioDrivers::FindDriver(const std::string& name) const {
    std::string text;
    for (int i = 0; i < GetDriverCount(); ++i)
        if (GetDriverName(i, text) == kAsioOk && text == name) return i;
    return -1;
}

bool AsioDrivers::LoadDriver(const std::string& name) {
    const int found = FindDriver(name);
    if (found < 0) return false;

    std::string previous;
    // Read before the removal, which resets the current index and with it the way to this name.
    GetCurrentDriverName(previous);
    // Closing comes first even when the same driver is named again, as OpenDriver would answer
    // kAsioAlreadyOpen for an open entry.
    RemoveCurrentDriver();

    AsioDriver* driver = nullptr;
    if (OpenDriver(found, driver) == kAsioOk) {
        current_ = found;
        return true;
    }
    // The recursion ends after one level: no driver is current by now, so the inner call finds an
    // empty previous name.
    if (!previous.empty() && previous != name) LoadDriver(previous);
    return false;
}

void AsioDrivers::RemoveCurrentDriver() {
    if (current_ >= 0) CloseDriver(current_);
    current_ = -1;
}

void AsioDrivers::Refresh() {
    std::unique_ptr<AsioDriver> open;
    std::string openName;
    if (current_ >= 0) {
        Entry& e = entries_[static_cast<size_t>(current_)];
        // Moved out before the entries are cleared, so the object keeps its address and pointers
        // handed out by CurrentDriver stay valid.
        open = std::move(e.driver);
        openName = e.name;
    }
    entries_.clear();  // releases any other open driver
    current_ = -1;
    const std::vector<std::string> names = catalog_.DriverNames();
    for (size_t i = 0; i < names.size(); ++i)
        entries_.push_back({Prefix(names[i], kDriverNameLongest), static_cast<int>(i), nullptr});
    if (open == nullptr) return;
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == openName; });
    if (it == entries_.end()) it = entries_.insert(entries_.end(), Entry{openName, -1, nullptr});
    it->driver = std::move(open);
    current_ = static_cast<int>(it - entries_.begin());
}

}  // namespace zelvo
