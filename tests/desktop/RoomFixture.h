#pragma once
// A main window with a rooms folder, and a stand-in module type with real-time parameters
// (the Modifier's code, whose own panel does not exist yet), for the room file tests.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ByteIO.h"
#include "Connectors.h"
#include "DesktopFixture.h"
#include "InOutSaveImage.h"
#include "MidiModul.h"
#include "ReceiveParameter.h"

namespace zelvo::test {

// An engine module with two own parameters that write into its fields.
class ParameterModule : public MidiModul {
public:
    explicit ParameterModule(ZelvoEngine& e) : MidiModul(e) {
        type = kTypeModifier;
        for (int i = 0; i < 2; ++i)
            Parameters().push_back(std::make_unique<AReceiveParameter>(
                &values[static_cast<size_t>(i)],
                ReceiveParameterSettings{
                    .name = "P", .ownIndex = i, .maximum = 127, .parameterId = i, .owner = nullptr}));
    }
    std::array<int, 2> values{};
};

class ParameterPanel : public GUIModul {
public:
    explicit ParameterPanel(TSchnappschuss* room) : GUIModul(room) {
        SignalInput = new Eingang(this);
        ControlInput = new DataEingang(this);
        MainOutput = new Ausgang(this);
        AddNewModule(kTypeModifier);
        AttachMeters();
    }
    ParameterModule& Engine() { return *static_cast<ParameterModule*>(Module()); }
    SpiegelDescriptor SaveToSpiegel() override {
        ThruSaveImage s;
        s.top = y();
        s.left = x();
        SpiegelDescriptor d;
        d.image = s.Write();
        return d;
    }
    void LoadFromSpiegel(std::span<const uint8_t> image) override {
        const ThruSaveImage s = ThruSaveImage::Read(image);
        move(s.left, s.top);
    }
};

class RoomFixture : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        std::filesystem::create_directories(Rooms());
    }
    // A new run of the program in the same folder.
    void Restart() { Start(0); }
    void RegisterTypes(ModuleTypeRegistry& types) override {
        ModuleTypeInfo t;
        t.code = kTypeModifier;
        t.makeModule = [](ZelvoEngine& e) -> MidiModul* { return new ParameterModule(e); };
        t.makePanel = [](TSchnappschuss& room) -> GUIModul* { return new ParameterPanel(&room); };
        t.ownParameters = 2;
        types.Register(std::move(t));
    }

    std::filesystem::path Rooms() const { return base / "RoomsAndTracks"; }
    std::string RoomPath(const std::string& name) const { return (Rooms() / name).string(); }

    void SaveAs(const std::string& file) {
        dialogs.files.push_back(file);
        Choose("Save Room as...  (Ctr+S)");
    }
    void Open(const std::string& file) {
        dialogs.files.push_back(file);
        Choose("Open Room (Ctr+O)");
    }
    static std::vector<uint8_t> FileBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::string& file, const std::vector<uint8_t>& b) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // A room the program saved equals the room fuzz corpus's copy of it, byte for byte;
    // ZELVO_WRITE_FUZZ_CORPUS rewrites the copy instead.
    static void ExpectCorpusRoom(const std::string& saved, const std::filesystem::path& stored) {
        if (std::getenv("ZELVO_WRITE_FUZZ_CORPUS") != nullptr) WriteBytes(stored.string(), FileBytes(saved));
        EXPECT_EQ(FileBytes(saved), FileBytes(stored.string())) << stored;
    }
    void Select(GUIModul* g) {
        g->Selected = 1;
        g->SetColor(SelectedColour);
    }
    static void Connect(GUIModul* from, GUIModul* to, int32_t kind = kKindNotes,
                        int32_t input = kInputSignal) {
        MidiModul::ConnectOutput(from->Module(), to->Module(), kind, input, 0);
    }
    int ModuleCount() const { return desk->Engine().ModuleCount(); }
};

}  // namespace zelvo::test
