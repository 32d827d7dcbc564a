#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QWidget>

class AnimationController;

// The searching view's headline: a new tip rises from below its place and fades in while the
// old one fades out.
class TipHeadline : public QWidget {
    Q_OBJECT
public:
    TipHeadline(const TextStyle& style, qint64 slideMs, double slide, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // 0 while a change begins, 1 once it has settled.
    double transition() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle m_style;
    double m_slide;
    QString m_text;
    QString m_previous;
    AnimationController* m_controller = nullptr;
};
