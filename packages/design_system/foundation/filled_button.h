#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QAbstractButton>

#include <functional>

class CircularProgressIndicator;
class InkResponse;

// A rounded button with a label, or a busy ring in its place while loading. It is enabled only
// with an action, while not loading and not disabled; a disabled button takes no taps.
class FilledButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QColor fill;
        QColor disabledFill;
        QColor foreground;
        QColor disabledForeground;
        double height = 48.0;
        double radius = 12.0;
        double horizontalPadding = 16.0;
        double loaderSize = 20.0;
        double loaderStroke = 2.0;
        QColor loaderColor = Qt::white;
        TextStyle label;
        bool fullWidth = false;
        // A light haptic tap before the action.
        bool haptic = false;
    };

    FilledButton(const QString& label, std::function<void()> onPressed, const Style& style, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    bool hasOnPressed() const { return static_cast<bool>(m_onPressed); }
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setDisabledFlag(bool disabled);
    bool isDisabledFlag() const { return m_disabled; }

    const Style& buttonStyle() const { return m_style; }
    void setButtonStyle(const Style& style);
    // The fill and label colour in the current state.
    QColor currentFill() const;
    QColor currentForeground() const;
    CircularProgressIndicator* loader() const { return m_loader; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    std::function<void()> m_onPressed;
    Style m_style;
    bool m_loading = false;
    bool m_disabled = false;
    CircularProgressIndicator* m_loader = nullptr;
    InkResponse* m_ink = nullptr;
};
