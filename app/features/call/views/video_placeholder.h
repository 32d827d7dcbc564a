#pragma once

#include <QRectF>
#include <QSizeF>
#include <QWidget>

// A participant without a picture: the initials of the name in a circle on a dark panel.
class VideoPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlaceholder(const QString& name, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    // The first character of each of the name's first two words, upper-cased.
    static QString initials(const QString& name);
    // The avatar's disc in an area: centred, growing with the area within reason.
    static QRectF discIn(const QSizeF& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
};
