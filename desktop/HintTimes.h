#pragma once
// The program's hints (tool tips) come as soon as the pointer rests on a control and go
// after 10 s, whatever their length. GUI thread only.

namespace zelvo {

// How long a hint stays shown, in ms.
inline constexpr int kHintShownMs = 10000;

// Sets the application's hint times; once per application, a second call changes nothing.
void SetHintTimes();

}  // namespace zelvo
