#pragma once

#include "app/features/coins/extension_widgets.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AnimationController;
class ExtensionModal;
class QVBoxLayout;
class StyledText;

// What the extension sheet shows of its state: the options, confirmation, need-more-coins or
// success view, rebuilt when the state changes shape and only re-timed on a countdown tick.
class ExtensionModalViews : public QWidget {
    Q_OBJECT
public:
    explicit ExtensionModalViews(ExtensionModal* modal);
    ~ExtensionModalViews() override;

    ExtensionCountdown* countdown() const { return m_countdown; }
    const QList<ExtensionOptionTile*>& tiles() const { return m_tiles; }
    ExtensionPill* coverSwitch() const { return m_coverSwitch; }
    ExtensionPill* subscribeButton() const { return m_subscribe; }
    ExtensionPill* backButton() const { return m_back; }
    ExtensionGroupProgress* groupProgress() const { return m_groupProgress; }
    FilledButton* confirmButton() const { return m_confirm; }
    QWidget* endCallLink() const { return m_endCall; }
    // The texts the current view shows, top to bottom.
    QStringList texts() const;
    // The success view's check, 0 to 1 as it grows.
    double successScale() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void refresh();
    void rebuild();
    void buildHeader(bool withBack);
    void buildOptions();
    void buildConfirmation();
    void buildNeedMoreCoins();
    void buildSuccess();
    StyledText* addText(const QString& text, bool title, bool centred);
    QString shape() const;

    ExtensionModal* m_modal;
    QVBoxLayout* m_layout;
    QString m_shape;
    AnimationController* m_pop = nullptr;

    QPointer<ExtensionCountdown> m_countdown;
    QList<ExtensionOptionTile*> m_tiles;
    QPointer<ExtensionPill> m_coverSwitch;
    QPointer<ExtensionPill> m_subscribe;
    QPointer<ExtensionPill> m_back;
    QPointer<ExtensionGroupProgress> m_groupProgress;
    QPointer<FilledButton> m_confirm;
    QPointer<QWidget> m_endCall;
    QPointer<QWidget> m_successDisc;
};
