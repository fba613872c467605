#pragma once
// The panel of a Modifier module: it builds the engine Modifier, carries its connectors
// and buttons, holds its save image and shows what the engine posts. GUI thread.
#include <QPointer>
#include <QString>
#include <memory>

#include "GUIModul.h"
#include "ModifierView.h"

namespace zelvo {

class Modifier;
struct ModifierSaveImage;
class TEditModifier;

// The Modifier panel (GUI + Modifier).
class GUIModifier : public GUIModul, public ModifierView {
public:
    explicit GUIModifier(TSchnappschuss* owner);
    ~GUIModifier() override;
    // The save image (Spiegel = mirror): every setting and every table of the module.
    SpiegelDescriptor SaveToSpiegel() override;
    void LoadFromSpiegel(std::span<const uint8_t> image) override;
    // Copies the tables of the loaded image into the engine's bound tables, so a room's own
    // tables win over the store's (einsortieren = sort in).
    void SnapTablesEinsortieren();
    void TablesBound() override { SnapTablesEinsortieren(); }
    // The engine; null once it is gone.
    Modifier* Engine() const;
    // "Last In:" and the last event received, for the input's hint.
    QString LastInHint() const;
    // Opens the editor window, or brings the open one to the front.
    void OpenEditor() override;
    // The open editor window; null when none.
    QPointer<TEditModifier> Editor;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Notice(int code) override;
    std::unique_ptr<ModifierSaveImage> loaded_;  // the last image read, until its tables are applied
};

}  // namespace zelvo
