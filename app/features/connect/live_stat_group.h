#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QWidget>

class AnimationController;
class AvatarConveyor;

// One live figure of the searching view: a row of avatars, the count in bold brand magenta and
// its label. A new count fades in over the old one.
class LiveStatGroup : public QWidget {
    Q_OBJECT
public:
    struct Style {
        TextStyle count;
        TextStyle label;
        qint64 fadeMs = 200;
        QColor ring;
        QColor avatarFill;
        QColor avatarGlyph;
    };

    LiveStatGroup(int avatars, const QString& label, const Style& style, QWidget* parent = nullptr);

    void setCount(qint64 count);
    qint64 count() const { return m_count; }
    AvatarConveyor* conveyor() const { return m_conveyor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double countWidth(qint64 count) const;

    Style m_style;
    QString m_label;
    AvatarConveyor* m_conveyor = nullptr;
    AnimationController* m_fade = nullptr;
    qint64 m_count = 0;
    qint64 m_previous = 0;
};
