/*
 * Creates labels with the plain format set before the text, so the text is never examined for
 * markup.
 */
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>

QLabel* plainLabel(QWidget* parent)
{
    return plainLabel(QString(), parent);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}
