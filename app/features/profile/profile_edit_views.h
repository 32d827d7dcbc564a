#pragma once

#include "app/widgets/bottom_sheet_frame.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class AnimationController;
class StyledText;
struct ProfileEditStyle;

// The editor's 120-point photo inside a turning magenta ring, with the camera badge, or a veil
// and spinner while a photo uploads.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAvatar(std::function<void()> onTap, QWidget* parent = nullptr);

    // The picture (null: the person icon) and whether an upload runs.
    void setPicture(const QImage& picture, bool uploading);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    AnimationController* m_ring = nullptr;
    QImage m_picture;
    bool m_uploading = false;
};

// The completeness card's 48-point gauge with its icon.
class CompletenessGauge : public QWidget {
    Q_OBJECT
public:
    explicit CompletenessGauge(QWidget* parent = nullptr);
    void setFraction(double fraction);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction = 0;
};

// A small rounded chip of a locked row: a lock icon before a short text ("Locked", "11d").
class LockChip : public QWidget {
    Q_OBJECT
public:
    explicit LockChip(const QString& text, QWidget* parent = nullptr);
    StyledText* label() const { return m_label; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledText* m_label = nullptr;
};

// A bottom sheet of the editor: rounded top corners, the sheet background and a drag handle;
// it lays its content out below the handle, and a downward drag closes it.
class ProfileSheet : public BottomSheetFrame {
    Q_OBJECT
public:
    explicit ProfileSheet(QWidget* parent = nullptr);
    // The column the content goes into.
    QWidget* body() const { return m_body; }
    QSize sizeHint() const override;

private:
    QWidget* m_body = nullptr;
};

// The editor's full-width button in a fill and a label colour.
FilledButton::Style profileButtonStyle(const QColor& fill, const QColor& text);
