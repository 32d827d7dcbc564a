#pragma once

#include <QObject>
#include <QString>

// Holds the text of an editable field, so a screen can read and set it without the widget.
class TextEditingController : public QObject {
    Q_OBJECT
public:
    explicit TextEditingController(const QString& text = {}, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};
