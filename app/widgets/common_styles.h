#pragma once

#include <QString>

#include <functional>

class QWidget;

// The magenta title bar of the wallet and settings pages: a back button on the left, the title in
// the middle and an options button on the right; as wide as its parent and 60 high.
QWidget* myAppBarChatWithOption(
    std::function<void()> onOption, std::function<void()> onBack, const QString& title, QWidget* parent = nullptr);
