#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>

// The "Send a Reaction" sheet: a white panel at the bottom of the call with the eight emoji in
// two rows of four and a close button. A click on an emoji closes the sheet, then hands the emoji
// on; the close button, a click beside the panel or Escape close it and hand nothing on.
class ReactionsPicker : public QWidget {
    Q_OBJECT
public:
    static const QStringList& reactions();

    // Opens the sheet over the call's view.
    static ReactionsPicker* show(QWidget* over, std::function<void(const QString&)> onReactionSelected);

    QRectF panelRect() const;
    QRectF closeRect() const;
    // Where each emoji sits, in order.
    QList<QRectF> emojiRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReactionsPicker(QWidget* over, std::function<void(const QString&)> onReactionSelected);
    void pick(int index);
    void dismiss();
    // The emoji under point; -1 for none.
    int emojiAt(const QPointF& point) const;

    std::function<void(const QString&)> m_onReactionSelected;
};
