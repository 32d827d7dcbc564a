#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// The emoji reactions picked in the last 2 seconds, shown only on the sender's own screen. The
// room owns the list: a removal still pending when the room closes goes with it.
class CallReactionList : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kShownMs = 2000;

    struct Reaction {
        QString emoji {};
        // The pick's time in whole milliseconds since the epoch, as text; two picks in the same
        // millisecond share it.
        QString id {};
        QDateTime timestamp {};
    };

    explicit CallReactionList(QObject* parent = nullptr);

    const QList<Reaction>& reactions() const { return m_reactions; }
    // Shows emoji now and takes it away (with every reaction of its id) 2 s later.
    void add(const QString& emoji);

signals:
    void changed();

private:
    QList<Reaction> m_reactions;
};
