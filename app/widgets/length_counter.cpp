#include "app/widgets/length_counter.h"

#include <QLineEdit>

LengthCounter::LengthCounter(QLineEdit* field, int maxLength, const TextStyle& style, QWidget* parent)
    : StyledText(QString(), style, parent)
    , m_field(field)
    , m_maxLength(maxLength)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setWordWrap(false);
    field->setMaxLength(maxLength);
    connect(field, &QLineEdit::textChanged, this, &LengthCounter::follow);
    follow(field->text());
}

QLineEdit* LengthCounter::field() const
{
    return m_field;
}

void LengthCounter::sync()
{
    if (m_field)
        follow(m_field->text());
}

void LengthCounter::follow(const QString& text)
{
    setText(QString::number(text.size()) + QLatin1Char('/') + QString::number(m_maxLength));
}
