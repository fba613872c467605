#pragma once
// SIGINT, SIGTERM and SIGHUP end the program at any moment the way closing its window does,
// so the main window's destructor ends sounding notes before the MIDI output closes. A
// handler may do next to nothing: it notes the request and writes a byte into a pipe that
// the GUI thread watches, and every event loop running then hears it, the main one as well
// as a message box's or a file dialog's. One per process; GUI thread, but for the handler.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zelvo {

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit of the GUI event loop.
class StopSignals final {
public:
    // Installs the handlers. At the first signal, on the GUI thread: every modal dialog and
    // popup open then is ended, `onStop` runs (it keeps new dialogs from waiting), and the
    // main event loop is left. Before that loop runs, start-up asks Requested() when done.
    // Without a pipe the signals keep their default action.
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();  // the default actions again
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // A signal came, whether or not the GUI thread has acted on it yet.
    static bool Requested();
    // Ends every modal dialog and popup open now; each one's event loop returns.
    static void EndModalLoops();

private:
    void Stop();

    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onStop_;
};

}  // namespace zelvo
