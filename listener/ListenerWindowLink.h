#pragma once
// What a Listener's engine calls of its parameter window, so the engine stays free of the
// window library. GUI thread only.

namespace zelvo {

// The parameter window as the Listener sees it.
class ListenerWindowLink {
public:
    virtual ~ListenerWindowLink() = default;
    // After each evaluation: show the new values the Listener took and sent.
    virtual void Refresh() = 0;
    // The listening switch goes down or up and writes the listening flag.
    virtual void ShowListening(bool down) = 0;
};

}  // namespace zelvo
