#pragma once

#include <QString>

class QLabel;
class QWidget;

// Every label of the app is made here: its text shows as it is, never read as HTML. Names, bios,
// chat lines and other text from the network or another user may hold markup that a rich-text
// label would render (an <img src=...> would make the app load a file). A label that truly holds
// rich text of the app's own sets Qt::RichText itself.
QLabel* plainLabel(QWidget* parent = nullptr);
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
