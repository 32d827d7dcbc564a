#pragma once

#include <QObject>
#include <QString>

// The object the meeting page reaches through its web channel: each text the page posts comes out
// as posted().
class DartBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void postMessage(const QString& text) { emit posted(text); }

signals:
    void posted(const QString& text);
};
