#pragma once
// A driver catalog of stepping drivers for the host tests: named entries, each opening a
// SteppingAsioDriver made from its setup with the failures the entry asks for, or refusing
// to open. Every driver it hands out writes what the host asked of it into one log, its
// release included, so a test sees the order of stop, dispose and release.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AsioDriver.h"
#include "SteppingAsioDriver.h"

namespace zelvo::test {

// A catalog of stepping drivers that logs what the host does with them.
class SteppingDriverCatalog final : public AsioDriverCatalog {
public:
    using Op = SteppingAsioDriver::Op;

    // One driver of the catalog: its name, its setup, the operations that fail and whether it opens.
    struct Entry {
        std::string name;
        SteppingAsioDriver::Setup setup{};
        std::map<Op, int> failures{};  // Init fails with any entry
        bool opens = true;
    };

    std::vector<Entry> entries;
    // "<name>: <operation>" per host call, "<name>: released" when the host lets it go.
    std::vector<std::string> log;

    // The driver the host has open now (the last one opened, while it lives); null otherwise.
    SteppingAsioDriver* Open() const { return open_; }
    int Opened() const { return opened_; }

    std::vector<std::string> DriverNames() override {
        std::vector<std::string> names;
        for (const Entry& e : entries) names.push_back(e.name);
        return names;
    }

    std::unique_ptr<AsioDriver> OpenDriver(int index) override {
        if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
        const Entry& e = entries[static_cast<size_t>(index)];
        log.push_back(e.name + ": opened");
        if (!e.opens) return nullptr;
        auto driver = std::make_unique<Logged>(*this, e);
        open_ = &driver->stepping;
        ++opened_;
        return driver;
    }

private:
    // Forwards every operation to its stepping driver, writing each into the log.
    class Logged final : public AsioDriver {
    public:
        Logged(SteppingDriverCatalog& catalog, const Entry& e)
            : stepping(e.setup), catalog_(catalog), name_(e.name) {
            for (const auto& [op, result] : e.failures) stepping.Fail(op, result);
        }
        ~Logged() override {
            Note("released");
            if (catalog_.open_ == &stepping) catalog_.open_ = nullptr;
        }
        Logged(const Logged&) = delete;
        Logged& operator=(const Logged&) = delete;

        bool Init() override {
            Note("Init");
            return stepping.Init();
        }
        std::string DriverName() override { return stepping.DriverName(); }
        int32_t DriverVersion() override { return stepping.DriverVersion(); }
        std::string ErrorMessage() override { return stepping.ErrorMessage(); }
        int Start() override {
            Note("Start");
            return stepping.Start();
        }
        int Stop() override {
            Note("Stop");
            return stepping.Stop();
        }
        int GetChannels(int32_t& i, int32_t& o) override {
            Note("GetChannels");
            return stepping.GetChannels(i, o);
        }
        int GetLatencies(int32_t& i, int32_t& o) override {
            Note("GetLatencies");
            return stepping.GetLatencies(i, o);
        }
        int GetBufferSize(int32_t& a, int32_t& b, int32_t& c, int32_t& d) override {
            Note("GetBufferSize");
            return stepping.GetBufferSize(a, b, c, d);
        }
        int GetSampleRate(double& r) override {
            Note("GetSampleRate");
            return stepping.GetSampleRate(r);
        }
        int SetSampleRate(double r) override {
            Note("SetSampleRate");
            return stepping.SetSampleRate(r);
        }
        // Called on the stepping thread inside a switch; not logged.
        int GetSamplePosition(int64_t& p, int64_t& t) override { return stepping.GetSamplePosition(p, t); }
        int GetChannelInfo(AsioChannelInfo& info) override {
            Note("GetChannelInfo");
            return stepping.GetChannelInfo(info);
        }
        int CreateBuffers(AsioBufferInfo* infos, int32_t count, int32_t size,
                          const AsioCallbacks& c) override {
            Note("CreateBuffers");
            return stepping.CreateBuffers(infos, count, size, c);
        }
        int DisposeBuffers() override {
            Note("DisposeBuffers");
            return stepping.DisposeBuffers();
        }
        // The host asks it once while starting (logged), and the engine's callback after every
        // switch on the stepping thread (not logged: the callback never allocates).
        int OutputReady() override {
            if (!stepping.running) Note("OutputReady");
            return stepping.OutputReady();
        }

        SteppingAsioDriver stepping;

    private:
        void Note(const char* what) { catalog_.log.push_back(name_ + ": " + what); }
        SteppingDriverCatalog& catalog_;
        std::string name_;
    };

    SteppingAsioDriver* open_ = nullptr;
    int opened_ = 0;
};

}  // namespace zelvo::test
