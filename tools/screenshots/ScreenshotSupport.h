#pragma once
// What the picture programs share besides starting the program (ToolDesktop.h): choosing
// from the menu as a user does and saving the part of the screen a few windows cover.
#include <QString>
#include <initializer_list>

class QWidget;

namespace zelvo {
class TZelvoDesktop;
}

namespace zelvo::test {

// Triggers the menu item of that caption; false when it is missing or disabled.
bool Choose(TZelvoDesktop& desktop, const char* caption);

// The screen within the bounding box of the visible ones of `windows`, saved as `path`;
// false when none is visible or the file cannot be written.
bool SaveWindows(const QString& path, std::initializer_list<QWidget*> windows);

}  // namespace zelvo::test
