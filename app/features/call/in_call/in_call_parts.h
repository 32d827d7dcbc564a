#pragma once

#include "app/features/call/in_call/in_call_icons.h"

#include <QColor>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;
struct InCallNotice;

// Pieces that several in-call views share.

namespace InCallParts {

// A sheet's header: a magenta icon and a bold title (the sheet's close button sits beside it).
QWidget* header(InCallIcon icon, const QString& title, QWidget* parent);
// The empty list of a sheet: an inbox icon, a title and a line of text, centred.
QWidget* emptyState(const QString& title, const QString& text, QWidget* parent);
// A round button of size filled with fill, its icon in ink at iconShare of its width.
QAbstractButton* roundButton(InCallIcon icon, const QColor& fill, const QColor& ink, int size, double iconShare,
    const QString& name, QWidget* parent);
// The round magenta send button with its upward arrow.
QAbstractButton* sendButton(int size, QWidget* parent);
// Dresses label as the pill of a feature's notice (its text, and the colour of its tone), sized
// to the text; the room places and shows it.
void styleNotice(QLabel* label, const InCallNotice& notice);

} // namespace InCallParts
