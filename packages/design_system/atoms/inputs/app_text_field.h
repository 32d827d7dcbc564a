#pragma once

#include "packages/design_system/foundation/decorated_box.h"
#include "packages/design_system/foundation/text_input.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AnimationController;
#include "packages/design_system/foundation/text_editing_controller.h"

// The design system's form field: filled, outlined, with a label that rests inside the field
// and floats onto its top border on focus or once there is text, a hint, a trailing widget, and
// the validator's error below the field in red. Obscured text is always one line; otherwise the
// field grows with its text up to maxLines.
class AppTextField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString&)>;

    struct Options {
        QString label;
        QString hint;
        QWidget* suffixIcon = nullptr;
        TextInputType keyboardType = TextInputType::text;
        TextInputAction textInputAction = TextInputAction::done;
        bool obscureText = false;
        bool enabled = true;
        // None: the field grows with its text.
        std::optional<int> maxLines = 1;
        // A one-line field takes at most this many characters, and shows "count/max" under its
        // box on the right.
        std::optional<int> maxLength;
        // The count's colour: it stands on the page, below the field's box.
        QColor counterColor = argb(AppColors::fieldLabel);
        std::function<void(const QString&)> onSubmitted;
        Validator validator;
        QStringList autofillHints;
        QColor fillColor = argb(AppColors::fieldFill);
        std::optional<QColor> textColor;
        QColor hintColor = argb(AppColors::fieldHint);
        QColor labelColor = argb(AppColors::fieldLabel);
        QColor borderColor = argb(AppColors::neutral);
        QColor focusedBorderColor = argb(AppColors::primary);
        double focusedBorderWidth = 2.0;
        BorderRadius borderRadius = BorderRadius::all(8);
        QMargins contentPadding = QMargins(16, 16, 16, 16);
    };

    AppTextField(TextEditingController* controller, const Options& options, QWidget* parent = nullptr);
    ~AppTextField() override;

    TextEditingController* controller() const { return m_controller; }
    const Options& options() const { return m_options; }
    QString text() const;

    void setObscureText(bool obscure);
    bool isObscured() const { return m_options.obscureText; }
    void setFieldEnabled(bool enabled);
    // The number of lines the field allows: always 1 when obscured.
    std::optional<int> effectiveMaxLines() const;

    // Runs the validator and shows its error (or clears it); true when the text is valid.
    bool validate();
    std::optional<QString> errorText() const { return m_error; }
    // "count/max" under the box; empty without a maxLength.
    QString counterText() const;
    // Takes the validator's error away until the next validate().
    void clearError();
    bool hasLabel() const { return !m_options.label.isEmpty(); }
    bool isLabelFloating() const;
    bool hasInputFocus() const;
    // The editing widget: a QLineEdit for one line, a QPlainTextEdit for more.
    QWidget* editor() const { return m_editor; }

    // The field's box, above any error text.
    QRectF boxRect() const;
    // The border in the current state: colour and width.
    QColor currentBorderColor() const;
    double currentBorderWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildEditor();
    void layoutEditor();
    void applyEditorLook();
    void syncFromController(const QString& text);
    void editorTextChanged();
    void submit();
    void updateFloat();
    int visibleLines() const;
    double lineHeight() const;
    double boxHeight() const;
    double labelRoom() const;
    QString editorText() const;

    QPointer<TextEditingController> m_controller;
    Options m_options;
    QWidget* m_editor = nullptr;
    std::optional<QString> m_error;
    AnimationController* m_float;
    bool m_syncing = false;
};
