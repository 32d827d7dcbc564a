#pragma once

#include <QObject>

// The scroll offset of a list, so a screen can read and move it without the widget; the list view
// follows it and reports its own scrolling through jumpTo.
class ScrollController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double offset() const { return m_offset; }
    double maxScrollExtent() const { return m_maxScrollExtent; }
    void setMaxScrollExtent(double extent) { m_maxScrollExtent = extent; }
    void jumpTo(double offset);

signals:
    void offsetChanged(double offset);

private:
    double m_offset = 0.0;
    double m_maxScrollExtent = 0.0;
};
