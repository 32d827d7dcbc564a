#pragma once

#include <QWidget>

// A plain screen with a title, standing in for a screen that its own area builds later.
class PlaceholderScreen : public QWidget {
public:
    explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);
    // With a line under the title that says what the screen will hold.
    PlaceholderScreen(const QString& title, const QString& description, QWidget* parent = nullptr);
};
