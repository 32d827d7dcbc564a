#pragma once

#include <QObject>

// One bool that tells its listeners when it changes. Disposed, it keeps its value but tells no
// one any more.
class FlagNotifier : public QObject {
    Q_OBJECT
public:
    explicit FlagNotifier(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    bool value() const { return m_value; }
    void setValue(bool value);
    // Drops every listener; later changes are only stored.
    void dispose();

signals:
    void valueChanged(bool value);

private:
    bool m_value = false;
    bool m_disposed = false;
};
