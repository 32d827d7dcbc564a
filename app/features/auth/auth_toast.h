#pragma once

#include "app/core/notices/app_notices.h"

class QWidget;

// The sign-in views show their controllers' messages as toasts over themselves.
class AuthToast {
public:
    static void show(QWidget* context, AppNotices::Kind kind, const QString& text);
};
