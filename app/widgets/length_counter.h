#pragma once

#include "app/core/design/styled_text.h"

#include <QPointer>

class QLineEdit;

// "count/max" for a one-line field that takes at most max characters: it sets the field's limit
// and follows its text, so the limit is seen before it is reached.
class LengthCounter : public StyledText {
    Q_OBJECT
public:
    LengthCounter(QLineEdit* field, int maxLength, const TextStyle& style, QWidget* parent = nullptr);

    // Reads the field again: for text set while the field's signals were blocked.
    void sync();
    QLineEdit* field() const;

private:
    void follow(const QString& text);

    QPointer<QLineEdit> m_field;
    int m_maxLength;
};
