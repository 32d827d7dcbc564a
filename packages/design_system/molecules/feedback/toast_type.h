#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QColor>
#include <QList>
#include <QString>

// The look of a toast kind: its icon and colour.
struct ToastConfig {
    MaterialIcon icon;
    QColor color;

    bool operator==(const ToastConfig&) const = default;
};

// The kinds of toast, in order: success, error, warning, info.
class ToastType {
public:
    static const ToastType success;
    static const ToastType error;
    static const ToastType warning;
    static const ToastType info;

    static QList<ToastType> values() { return { success, error, warning, info }; }

    // A new record on each call.
    ToastConfig config() const;
    QString name() const;
    int index() const { return m_index; }

    constexpr bool operator==(const ToastType&) const = default;

private:
    constexpr explicit ToastType(int index)
        : m_index(index)
    {
    }
    int m_index;
};

inline constexpr ToastType ToastType::success { 0 };
inline constexpr ToastType ToastType::error { 1 };
inline constexpr ToastType ToastType::warning { 2 };
inline constexpr ToastType ToastType::info { 3 };

// Where toasts show: always at the bottom of the screen.
enum class ToastPosition { bottom };
