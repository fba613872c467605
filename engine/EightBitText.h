#pragma once
// Names and notes are kept as 8-bit text, in memory and in files, in the Windows-1252
// encoding. The byte table behind the GUI's text helper (desktop/StoredText.h), and the
// 8-bit text as a file name for the system's file dialogs. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo {

// The character a stored byte stands for; the five bytes the encoding leaves undefined
// stand for the control characters of the same number, so every byte comes back.
char16_t CharacterOfStoredByte(uint8_t byte);
// The byte that stores c, or -1 when the encoding cannot hold it.
int StoredByteOf(char32_t c);
// The stored text in UTF-8, as file names and the system's dialogs take it.
std::string Utf8OfStoredText(std::string_view stored);

}  // namespace zelvo
