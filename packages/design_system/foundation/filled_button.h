#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QAbstractButton>
#include <QPainterPath>

#include <functional>

class CircularProgressIndicator;
class InkResponse;

// A rounded button with a label (after an icon, if it has one), or a busy ring in its place while
// loading (before a loading label, if it has one). It is enabled only with an action, while not
// loading and not disabled; a disabled button takes no taps.
class FilledButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QColor fill;
        // When valid, the enabled face runs from fill on the left to this colour on the right.
        QColor fillEnd {};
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
        // An icon on the 24-unit grid before the label, iconSize square, iconSpacing apart.
        QPainterPath icon {};
        double iconSize = 18.0;
        double iconSpacing = 8.0;
        // What the button says beside its busy ring while loading; nothing leaves the ring alone.
        QString loadingLabel {};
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
    // The label shown now: the loading label while loading.
    QString shownLabel() const;
    CircularProgressIndicator* loader() const { return m_loader; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeLoader();
    // The width of what leads the label (icon or ring) with its spacing.
    double leadWidth() const;

    std::function<void()> m_onPressed;
    Style m_style;
    bool m_loading = false;
    bool m_disabled = false;
    CircularProgressIndicator* m_loader = nullptr;
    InkResponse* m_ink = nullptr;
};
