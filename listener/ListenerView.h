#pragma once
// What a Listener shows on the GUI thread (its panel, and through the panel its parameter
// window), as its notifications reach it. Qt-free: the panel implements it and tells the
// Listener while it exists. GUI thread only.
#include <string>

namespace zelvo {

// The Listener's panel as the engine object sees it.
class ListenerView {
public:
    virtual ~ListenerView() = default;
    // An evaluation cycle ended: the window shows the new values (the Listener sent the
    // assigned controllers already).
    virtual void ListenerEvaluated() = 0;
    // The listening flag changed from elsewhere (a controller, the window's switch, the
    // panel's Active button): every control that shows it follows.
    virtual void ShowListening(bool on) = 0;
    // The Forget button shows "Blank" (true) until input is taken in again, then "Forget".
    virtual void ShowForgetBlank(bool blank) = 0;
    // A parameter output was made in `slot`: its connector appears.
    virtual void ParameterOutputAdded(int slot) = 0;
    // A value left through the output in `slot`: its meter and hint follow.
    virtual void ParameterOutputSent(int slot) = 0;
    // The name the panel shows, as stored text; the engine's messages name the module so.
    virtual std::string StoredModuleName() const = 0;
};

}  // namespace zelvo
