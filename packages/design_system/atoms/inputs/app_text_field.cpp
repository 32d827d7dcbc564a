#include "packages/design_system/atoms/inputs/app_text_field.h"

#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/foundation/text_painter.h"
#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/app_text_styles.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace {

// The label shrinks to three quarters as it floats onto the border, which opens a gap for it.
constexpr double kFloatingScale = 0.75;
constexpr double kGapPadding = 4.0;
constexpr qint64 kFloatMs = 167;
constexpr double kErrorGap = 8.0;
constexpr double kDisabledBorderWidth = 1.0;

Qt::InputMethodHints hintsFor(TextInputType type)
{
    switch (type) {
    case TextInputType::number:
        return Qt::ImhFormattedNumbersOnly;
    case TextInputType::phone:
        return Qt::ImhDialableCharactersOnly;
    case TextInputType::emailAddress:
        return Qt::ImhEmailCharactersOnly;
    case TextInputType::url:
        return Qt::ImhUrlCharactersOnly;
    case TextInputType::visiblePassword:
        return Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    case TextInputType::datetime:
        return Qt::ImhDate | Qt::ImhTime;
    default:
        return Qt::ImhNone;
    }
}

// Moves focus along the tab chain from widget, forwards or backwards.
void moveFocus(QWidget* widget, bool forwards)
{
    QWidget* next = forwards ? widget->nextInFocusChain() : widget->previousInFocusChain();
    while (next && next != widget) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()
            && next->window() == widget->window()) {
            next->setFocus(forwards ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        next = forwards ? next->nextInFocusChain() : next->previousInFocusChain();
    }
}

// The editor inside a field paints no panel of its own: the field paints the one surface and its
// border. Under the app's style sheet Qt fills a line edit with the palette's base colour
// whatever its own palette says, so this is said in a style sheet too. Hidden characters show as
// small bullets, as on the other platforms, not as the style's discs.
const QString kLineEditorStyle
    = QStringLiteral("QLineEdit { background: transparent; border: none; lineedit-password-character: 8226; }");

TextStyle errorStyle()
{
    return AppTextStyles::fieldHelper().withColor(argb(AppColors::error));
}

} // namespace

AppTextField::AppTextField(TextEditingController* controller, const Options& options, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_options(options)
    , m_float(new AnimationController(kFloatMs, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);
    if (m_options.suffixIcon) {
        m_options.suffixIcon->setParent(this);
        m_options.suffixIcon->setCursor(Qt::ArrowCursor);
    }
    buildEditor();
    if (m_controller)
        connect(m_controller, &TextEditingController::textChanged, this, &AppTextField::syncFromController);
    connect(m_float, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_float->setValue(isLabelFloating() ? 1.0 : 0.0);
    applyEditorLook();
}

AppTextField::~AppTextField()
{
    // The editor outlives this part of the field while the children are deleted.
    if (m_editor) {
        m_editor->removeEventFilter(this);
        m_editor->disconnect(this);
    }
}

QString AppTextField::text() const
{
    return editorText();
}

std::optional<int> AppTextField::effectiveMaxLines() const
{
    if (m_options.obscureText)
        return 1;
    return m_options.maxLines;
}

void AppTextField::buildEditor()
{
    const QString current = m_editor ? editorText() : (m_controller ? m_controller->text() : QString());
    const bool hadFocus = m_editor && m_editor->hasFocus();
    delete m_editor;
    const std::optional<int> lines = effectiveMaxLines();
    if (lines && *lines == 1) {
        auto* edit = new QLineEdit(this);
        edit->setFrame(false);
        edit->setTextMargins(0, 0, 0, 0);
        edit->setText(current);
        edit->setEchoMode(m_options.obscureText ? QLineEdit::Password : QLineEdit::Normal);
        edit->setStyleSheet(kLineEditorStyle);
        if (m_options.maxLength)
            edit->setMaxLength(*m_options.maxLength);
        connect(edit, &QLineEdit::textChanged, this, &AppTextField::editorTextChanged);
        connect(edit, &QLineEdit::returnPressed, this, &AppTextField::submit);
        m_editor = edit;
    } else {
        auto* edit = new QPlainTextEdit(this);
        edit->setFrameShape(QFrame::NoFrame);
        edit->document()->setDocumentMargin(0);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setTabChangesFocus(true);
        edit->viewport()->setAutoFillBackground(false);
        edit->setPlainText(current);
        connect(edit, &QPlainTextEdit::textChanged, this, &AppTextField::editorTextChanged);
        m_editor = edit;
    }
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setInputMethodHints(hintsFor(m_options.keyboardType));
    m_editor->setEnabled(m_options.enabled);
    m_editor->installEventFilter(this);
    setFocusProxy(m_editor);
    applyEditorLook();
    m_editor->show();
    if (hadFocus)
        m_editor->setFocus();
    layoutEditor();
    updateGeometry();
}

void AppTextField::applyEditorLook()
{
    if (!m_editor)
        return;
    m_editor->setFont(AppTextStyles::fieldInput().font());
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, m_options.textColor.value_or(AppTextStyles::fieldInput().color));
    palette.setColor(QPalette::PlaceholderText, m_options.hintColor);
    m_editor->setPalette(palette);
    // The hint shows while the label floats (or there is no label), never under a resting label.
    const QString placeholder = !hasLabel() || isLabelFloating() ? m_options.hint : QString();
    if (auto* line = qobject_cast<QLineEdit*>(m_editor))
        line->setPlaceholderText(placeholder);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor))
        plain->setPlaceholderText(placeholder);
}

QString AppTextField::editorText() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_editor))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor))
        return plain->toPlainText();
    return {};
}

void AppTextField::syncFromController(const QString& text)
{
    if (m_syncing || text == editorText())
        return;
    m_syncing = true;
    if (auto* line = qobject_cast<QLineEdit*>(m_editor))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor))
        plain->setPlainText(text);
    m_syncing = false;
    updateFloat();
}

void AppTextField::editorTextChanged()
{
    if (m_controller && !m_syncing) {
        m_syncing = true;
        m_controller->setText(editorText());
        m_syncing = false;
    }
    if (qobject_cast<QPlainTextEdit*>(m_editor)) {
        updateGeometry();
        layoutEditor();
    }
    updateFloat();
    if (m_options.maxLength)
        update();
}

QString AppTextField::counterText() const
{
    if (!m_options.maxLength)
        return {};
    return QString::number(editorText().size()) + QLatin1Char('/') + QString::number(*m_options.maxLength);
}

void AppTextField::submit()
{
    const QString value = editorText();
    switch (m_options.textInputAction) {
    case TextInputAction::next:
        moveFocus(m_editor, true);
        break;
    case TextInputAction::previous:
        moveFocus(m_editor, false);
        break;
    case TextInputAction::done:
    case TextInputAction::go:
    case TextInputAction::search:
    case TextInputAction::send:
        m_editor->clearFocus();
        break;
    case TextInputAction::none:
    case TextInputAction::newline:
        break;
    }
    if (m_options.onSubmitted)
        m_options.onSubmitted(value);
}

void AppTextField::setObscureText(bool obscure)
{
    if (m_options.obscureText == obscure)
        return;
    const bool wasSingle = effectiveMaxLines() == 1;
    m_options.obscureText = obscure;
    if (wasSingle && effectiveMaxLines() == 1) {
        if (auto* line = qobject_cast<QLineEdit*>(m_editor))
            line->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    } else {
        buildEditor();
    }
    update();
}

void AppTextField::setFieldEnabled(bool enabled)
{
    m_options.enabled = enabled;
    m_editor->setEnabled(enabled);
    update();
}

bool AppTextField::validate()
{
    m_error = m_options.validator ? m_options.validator(editorText()) : std::nullopt;
    updateGeometry();
    update();
    return !m_error.has_value();
}

void AppTextField::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    updateGeometry();
    update();
}

bool AppTextField::hasInputFocus() const
{
    return m_editor && m_editor->hasFocus();
}

bool AppTextField::isLabelFloating() const
{
    return hasLabel() && (hasInputFocus() || !editorText().isEmpty());
}

void AppTextField::updateFloat()
{
    const double target = isLabelFloating() ? 1.0 : 0.0;
    if (target == 1.0 && m_float->value() < 1.0 && m_float->status() != AnimationController::Status::forward)
        m_float->forward();
    else if (target == 0.0 && m_float->value() > 0.0 && m_float->status() != AnimationController::Status::reverse)
        m_float->reverse();
    applyEditorLook();
    update();
}

double AppTextField::lineHeight() const
{
    return AppTextStyles::fieldInput().lineHeight();
}

int AppTextField::visibleLines() const
{
    auto* plain = qobject_cast<QPlainTextEdit*>(m_editor);
    if (!plain)
        return 1;
    // A plain-text layout measures its height in lines.
    const int lines = std::max(1, static_cast<int>(plain->document()->documentLayout()->documentSize().height()));
    const std::optional<int> limit = effectiveMaxLines();
    return limit ? std::min(lines, std::max(1, *limit)) : lines;
}

double AppTextField::boxHeight() const
{
    const QMargins& p = m_options.contentPadding;
    return p.top() + visibleLines() * lineHeight() + p.bottom();
}

double AppTextField::labelRoom() const
{
    // The floating label sits across the top border; its upper half needs room above the box.
    if (!hasLabel())
        return 0.0;
    return std::ceil(AppTextStyles::fieldLabel().lineHeight() * kFloatingScale / 2.0);
}

QRectF AppTextField::boxRect() const
{
    return QRectF(0, labelRoom(), width(), boxHeight());
}

QSize AppTextField::sizeHint() const
{
    double height = labelRoom() + boxHeight();
    if (m_error || m_options.maxLength)
        height += kErrorGap + errorStyle().lineHeight();
    return QSize(280, static_cast<int>(std::ceil(height)));
}

QSize AppTextField::minimumSizeHint() const
{
    return QSize(m_options.contentPadding.left() + m_options.contentPadding.right() + 24, sizeHint().height());
}

void AppTextField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutEditor();
}

void AppTextField::layoutEditor()
{
    if (!m_editor)
        return;
    const QMargins& p = m_options.contentPadding;
    const QRectF box = boxRect();
    double right = p.right();
    if (QWidget* suffix = m_options.suffixIcon) {
        const QSize size = suffix->sizeHint().expandedTo(suffix->minimumSize());
        suffix->setGeometry(static_cast<int>(box.width() - size.width()),
            static_cast<int>(box.top() + (box.height() - size.height()) / 2), size.width(), size.height());
        right = size.width();
    }
    const int editorHeight = static_cast<int>(std::ceil(visibleLines() * lineHeight()));
    m_editor->setGeometry(p.left(), static_cast<int>(box.top()) + p.top(),
        std::max(0, static_cast<int>(box.width() - p.left() - right)), editorHeight);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_editor)) {
        // A scroll bar only once the text outgrows the lines the field may show.
        const int lines = static_cast<int>(plain->document()->documentLayout()->documentSize().height());
        plain->setVerticalScrollBarPolicy(lines > visibleLines() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
}

QColor AppTextField::currentBorderColor() const
{
    if (!m_options.enabled)
        return argb(AppColors::neutral);
    if (m_error)
        return argb(AppColors::error);
    return hasInputFocus() ? m_options.focusedBorderColor : m_options.borderColor;
}

double AppTextField::currentBorderWidth() const
{
    if (!m_options.enabled)
        return kDisabledBorderWidth;
    if (m_error)
        return hasInputFocus() ? 2.0 : 1.0;
    return hasInputFocus() ? m_options.focusedBorderWidth : 1.0;
}

void AppTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    const QMargins& p = m_options.contentPadding;
    painter.fillPath(m_options.borderRadius.path(box), m_options.fillColor);

    const double floatValue = Curves::fastOutSlowIn.transform(m_float->value());
    std::optional<TextPainter> label;
    if (hasLabel()) {
        label.emplace(m_options.label, AppTextStyles::fieldLabel().withColor(m_options.labelColor), 1);
        label->layout();
    }

    // The border, every stroke inside the field's outline, with a gap where the label floats.
    const double borderWidth = currentBorderWidth();
    const QColor borderColor = currentBorderColor();
    if (borderWidth > 0.0 && borderColor.alpha() > 0) {
        painter.save();
        if (label && floatValue > 0.0) {
            const double gapStart = p.left() - kGapPadding;
            const double gapWidth = (label->size().width() * kFloatingScale + 2 * kGapPadding) * floatValue;
            QRegion outside(rect().adjusted(-1, -1, 1, 1));
            outside -= QRect(static_cast<int>(gapStart), static_cast<int>(box.top()) - 1,
                static_cast<int>(std::ceil(gapWidth)), static_cast<int>(borderWidth) + 2);
            painter.setClipRegion(outside);
        }
        m_options.borderRadius.strokeInside(painter, box, QPen(borderColor, borderWidth));
        painter.restore();
    }

    if (label) {
        // Resting: centred on the first line. Floating: centred on the top border, smaller.
        const double restY = box.top() + p.top() + (lineHeight() - label->size().height()) / 2.0;
        const double floatY = box.top() - label->size().height() * kFloatingScale / 2.0;
        const double scale = lerp(1.0, kFloatingScale, floatValue);
        painter.save();
        painter.translate(p.left(), lerp(restY, floatY, floatValue));
        painter.scale(scale, scale);
        label->paint(painter, QPointF(0, 0));
        painter.restore();
    }

    double counterWidth = 0.0;
    if (m_options.maxLength) {
        TextPainter counter(counterText(), AppTextStyles::fieldHelper().withColor(m_options.counterColor), 1);
        counter.layout();
        counterWidth = counter.size().width() + kGapPadding;
        counter.paint(painter, QPointF(box.width() - p.right() - counter.size().width(), box.bottom() + kErrorGap));
    }
    if (m_error) {
        TextPainter error(*m_error, errorStyle(), 1);
        error.layout(box.width() - p.left() - p.right() - counterWidth);
        error.paint(painter, QPointF(p.left(), box.bottom() + kErrorGap));
    }
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            updateFloat();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Several lines: Enter acts unless the action is a new line; Shift+Enter always breaks.
            if (enter && qobject_cast<QPlainTextEdit*>(m_editor)
                && m_options.textInputAction != TextInputAction::newline && !(key->modifiers() & Qt::ShiftModifier)) {
                submit();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppTextField::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (m_options.enabled && m_editor)
        m_editor->setFocus(Qt::MouseFocusReason);
}
