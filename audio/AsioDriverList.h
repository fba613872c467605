#pragma once
// The audio drivers as the host lists them: one entry per driver of the catalog, in its
// order, with the name the user sees and the driver object while it is open; and, on top,
// the current driver and loading a driver by name. Names are compared and stored (in
// "Asio.Str") in the form a 32-byte text holds: 32 or more bytes become their first 28
// and "...". GUI thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "AsioDriver.h"

namespace zelvo {

inline constexpr int kAsioAlreadyOpen = -5002;   // the entry's driver is open already
inline constexpr int kAsioNoSuchDriver = -5003;  // no entry has that index
inline constexpr size_t kDriverNameBytes = 32;   // the text every caller reads a name into
inline constexpr size_t kDriverNameLongest = 127;

// `name` as a text of `size` bytes with its terminating zero holds it: a name of `size` or
// more bytes becomes its first size - 4 bytes and "..."; a character of several bytes is
// never split, so the cut name is still valid UTF-8.
std::string CutDriverName(const std::string& name, size_t size = kDriverNameBytes);

// The list of audio drivers, one entry per catalog driver ("Asio": the engine's word for
// its driver model).
class AsioDriverList {
public:
    // Reads the catalog's names once.
    explicit AsioDriverList(AsioDriverCatalog& catalog);
    virtual ~AsioDriverList();  // releases every open driver
    AsioDriverList(const AsioDriverList&) = delete;
    AsioDriverList& operator=(const AsioDriverList&) = delete;

    int GetDriverCount() const { return static_cast<int>(entries_.size()); }
    // The entry's name cut to `size` bytes (see CutDriverName); kAsioNoSuchDriver, with an
    // empty text, when no entry has the index.
    int GetDriverName(int index, std::string& text, size_t size = kDriverNameBytes) const;
    // Opens the entry's driver; `out` gets it. kAsioNoSuchDriver, kAsioAlreadyOpen, or
    // kAsioFailed when the device cannot be opened.
    int OpenDriver(int index, AsioDriver*& out);
    // Releases the entry's driver when it is open.
    int CloseDriver(int index);

protected:
    // One listed driver: its name, its place in the catalog and, while open, the driver.
    struct Entry {
        std::string name;                    // at most kDriverNameLongest bytes
        int catalogIndex = -1;               // in the catalog's last list; -1 when no longer listed
        std::unique_ptr<AsioDriver> driver;  // null while closed
    };

    AsioDriverCatalog& catalog_;
    std::vector<Entry> entries_;
};

// The list with its current driver (-1 = none). Only one driver is open at a time.
class AsioDrivers : public AsioDriverList {
public:
    using AsioDriverList::AsioDriverList;

    // The current entry's name cut to 32 bytes; false with an empty text when none is current.
    bool GetCurrentDriverName(std::string& text) const;
    // The first entry whose cut name equals `name` exactly (case counts); -1 when none.
    int FindDriver(const std::string& name) const;
    // Makes the first entry whose cut name equals `name` exactly the current driver, opened.
    // An unknown name changes nothing. When the found driver does not open, the previous
    // one (when it had another name) is loaded again. True when the named driver is now
    // current.
    bool LoadDriver(const std::string& name);
    void RemoveCurrentDriver();
    // The current driver's object, null when none.
    AsioDriver* CurrentDriver() const;
    int CurrentIndex() const { return current_; }

    // Reads the catalog again (devices come and go). The current driver stays open and
    // current: at its name's new place, or at the end when it is no longer listed.
    void Refresh();

private:
    int current_ = -1;
};

}  // namespace zelvo
