// Writes the real-time control buttons' four glyphs as the bitmap the repository ships
// (scripts/make-tables.sh runs it).
//
//   make_remote_bitmap ACCESSORIES_FOLDER
#include "RemoteButtonGlyphs.h"

#include <QString>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_remote_bitmap ACCESSORIES_FOLDER\n";
        return 2;
    }
    const std::filesystem::path file = std::filesystem::path(argv[1]) / zelvo::RemoteButtonGlyphs::kFileName;
    if (!zelvo::RemoteButtonGlyphs::DrawStrip().save(QString::fromStdString(file.string()), "BMP")) {
        std::cerr << "could not write " << file << "\n";
        return 1;
    }
    return 0;
}
