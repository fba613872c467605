// The real-time control buttons' glyphs: the shipped bitmap is what the tables script
// draws, and a missing or broken file gives the drawn glyphs instead of a failure.
#include <gtest/gtest.h>

#include "RemoteButtonGlyphs.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

void ExpectFourGlyphs(const RemoteButtonGlyphs& glyphs, const QImage& strip) {
    for (int i = 0; i < RemoteButtonGlyphs::kCount; ++i) {
        const QImage& glyph = glyphs.Picture(static_cast<RemoteButtonGlyphs::Glyph>(i));
        EXPECT_EQ(glyph.size(), QSize(15, 20)) << i;
        EXPECT_EQ(glyph.convertToFormat(QImage::Format_RGB32),
                  strip.copy(i * 15, 0, 15, 20).convertToFormat(QImage::Format_RGB32))
            << i;
    }
}

TEST(RemoteButtonGlyphsTest, TheShippedBitmapHoldsTheFourDrawnGlyphs) {
    const fs::path shipped = fs::path(ZELVO_SOURCE_DIR) / "Accessories";
    const RemoteButtonGlyphs glyphs = RemoteButtonGlyphs::Load(shipped);
    EXPECT_TRUE(glyphs.FromFile());
    ExpectFourGlyphs(glyphs, RemoteButtonGlyphs::DrawStrip());
    // Up and down differ: black and red.
    EXPECT_NE(glyphs.Picture(RemoteButtonGlyphs::Up), glyphs.Picture(RemoteButtonGlyphs::Down));
}

TEST(RemoteButtonGlyphsTest, AMissingOrBrokenFileGivesTheDrawnGlyphs) {
    const fs::path folder = fs::temp_directory_path() / ("zelvo-glyphs-" + std::to_string(::getpid()));
    const fs::path file = folder / RemoteButtonGlyphs::kFileName;
    QImage wrongSize(40, 20, QImage::Format_RGB32);
    wrongSize.fill(Qt::green);
    struct Case {
        const char* name;
        void (*make)(const fs::path& file, const QImage& wrongSize);
    };
    const Case cases[] = {
        {"missing", [](const fs::path&, const QImage&) {}},
        {"garbage",
         [](const fs::path& f, const QImage&) { std::ofstream(f, std::ios::binary) << "not a bitmap"; }},
        {"wrong size",
         [](const fs::path& f, const QImage& image) {
             ASSERT_TRUE(image.save(QString::fromStdString(f.string()), "BMP"));
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(file, wrongSize);
        const RemoteButtonGlyphs glyphs = RemoteButtonGlyphs::Load(folder);
        EXPECT_FALSE(glyphs.FromFile()) << c.name;
        ExpectFourGlyphs(glyphs, RemoteButtonGlyphs::DrawStrip());
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace zelvo::test
