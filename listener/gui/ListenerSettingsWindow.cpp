#include <QWidget>
#include <memory>

#include "GUIListener.h"
#include "ListenerSettings.h"

namespace zelvo {

namespace {

// The window a Listener gets while no parameter list is built into it: the settings area
// alone, in a window of the parameter window's size and caption.
class SettingsOnlyWindow final : public PanelWindowLink {
public:
    explicit SettingsOnlyWindow(GUIListener& panel) : window_(new QWidget(&panel, Qt::Window)) {
        window_->setWindowTitle(QStringLiteral("View And Assign Parameters For ") + panel.ModuleName);
        window_->setGeometry(0, 0, 1025, 770);
        settings_ = new ListenerSettingsArea(window_, panel);
    }
    ~SettingsOnlyWindow() override { delete window_; }
    SettingsOnlyWindow(const SettingsOnlyWindow&) = delete;
    SettingsOnlyWindow& operator=(const SettingsOnlyWindow&) = delete;

    QWidget* Window() override { return window_; }
    void Refresh() override {}
    void ApplyLoadedState() override { settings_->RefreshFromListener(); }
    void ShowListening(bool on) override { settings_->ShowListening(on); }
    void ShowForgetBlank(bool blank) override { settings_->ShowForgetBlank(blank); }

private:
    QWidget* window_;  // owned; a child window of the panel until this goes
    ListenerSettingsArea* settings_;
};

}  // namespace

ListenerWindowMaker& ListenerParameterWindowMaker() {
    static ListenerWindowMaker maker = [](GUIListener& panel) -> std::unique_ptr<PanelWindowLink> {
        return std::make_unique<SettingsOnlyWindow>(panel);
    };
    return maker;
}

}  // namespace zelvo
