#include "app/widgets/code_box_row.h"

#include "app/core/design/wrap_layout.h"
#include "app/widgets/code_box_style.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

int boxesPerRun(int width, double boxWidth, int spacing)
{
    const int fit = static_cast<int>((width + spacing) / (std::floor(boxWidth) + spacing));
    return std::clamp(fit, 1, CodeBoxRow::kBoxCount);
}

} // namespace

CodeBoxRow::CodeBoxRow(InputRule rule, QWidget* parent)
    : CodeBoxRow(rule, std::nullopt, parent)
{
}

CodeBoxRow::CodeBoxRow(InputRule rule, FixedBoxes fixed, QWidget* parent)
    : CodeBoxRow(rule, std::optional<FixedBoxes>(fixed), parent)
{
}

CodeBoxRow::CodeBoxRow(InputRule rule, std::optional<FixedBoxes> fixed, QWidget* parent)
    : QWidget(parent)
    , m_rule(rule)
    , m_fixed(fixed)
{
    setObjectName(QStringLiteral("codeBoxRow"));
    auto* layout = new WrapLayout(this, spacing(), spacing(), Qt::AlignHCenter);
    for (int i = 0; i < kBoxCount; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("codeBox%1").arg(i));
        box->setAlignment(Qt::AlignCenter);
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        box->setContextMenuPolicy(Qt::DefaultContextMenu);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& text) { edited(i, text); });
        connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (m_handling)
                return;
            if (m_editedBox == i) {
                m_editedBox = -1;
                return;
            }
            m_texts[i] = text;
        });
        layout->addWidget(box);
        m_boxes[static_cast<size_t>(i)] = box;
        m_texts << QString();
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyBoxSize(m_fixed ? m_fixed->width : kMaxBoxWidth);
}

QString CodeBoxRow::code() const
{
    QString joined;
    for (const QLineEdit* box : m_boxes)
        joined += box->text();
    return joined;
}

int CodeBoxRow::focusedBox() const
{
    const QWidget* focused = window()->focusWidget();
    for (int i = 0; i < kBoxCount; ++i) {
        if (box(i) == focused)
            return i;
    }
    return -1;
}

void CodeBoxRow::focusBox(int index)
{
    QLineEdit* target = box(std::clamp(index, 0, kBoxCount - 1));
    target->setFocus(Qt::OtherFocusReason);
    target->setCursorPosition(static_cast<int>(target->text().size()));
}

void CodeBoxRow::clear()
{
    for (int i = 0; i < kBoxCount; ++i)
        setBox(i, QString());
    emit codeChanged();
}

void CodeBoxRow::setBoxesEnabled(bool enabled)
{
    for (QLineEdit* box : m_boxes)
        box->setEnabled(enabled);
}

double CodeBoxRow::boxWidthFor(int width)
{
    return std::clamp((width - 20) / 6.0, kMinBoxWidth, kMaxBoxWidth);
}

double CodeBoxRow::widthFor(int rowWidth) const
{
    return m_fixed ? m_fixed->width : boxWidthFor(rowWidth);
}

int CodeBoxRow::heightOf(double boxWidth) const
{
    return m_fixed ? m_fixed->height : static_cast<int>(std::floor(boxWidth * 1.2));
}

int CodeBoxRow::heightForWidth(int width) const
{
    const double boxWidth = widthFor(width);
    const int perRun = boxesPerRun(width, boxWidth, spacing());
    const int runs = (kBoxCount + perRun - 1) / perRun;
    return runs * heightOf(boxWidth) + (runs - 1) * spacing();
}

QSize CodeBoxRow::sizeHint() const
{
    const int box = static_cast<int>(m_fixed ? m_fixed->width : kMaxBoxWidth);
    const int width = box * kBoxCount + spacing() * (kBoxCount - 1);
    return QSize(width, heightForWidth(width));
}

QSize CodeBoxRow::minimumSizeHint() const
{
    // As narrow as one box; the height a narrow row really needs comes from heightForWidth.
    return QSize(static_cast<int>(m_fixed ? m_fixed->width : kMinBoxWidth), sizeHint().height());
}

void CodeBoxRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyBoxSize(widthFor(width()));
    // The layout placed the boxes before they took their new size.
    layout()->setGeometry(rect());
}

void CodeBoxRow::applyBoxSize(double width)
{
    m_boxWidth = width;
    const int w = static_cast<int>(std::floor(width));
    const int h = heightOf(width);
    const CodeBoxStyle& look = CodeBoxStyle::standard();
    const QString style
        = QStringLiteral("QLineEdit { background: %2; border: %7px solid %3; border-radius: %8px; color: %4; "
                         "font-size: %1px; font-weight: %9; padding: 0; } "
                         "QLineEdit:focus { border-color: %5; } "
                         "QLineEdit:disabled { color: %6; }")
              .arg(static_cast<int>(width / 2))
              .arg(cssColor(look.fill), cssColor(look.border), cssColor(look.text), cssColor(look.focusedBorder),
                  cssColor(look.disabledText))
              .arg(look.borderWidth)
              .arg(look.radius)
              .arg(look.fontWeight);
    for (QLineEdit* box : m_boxes) {
        if (box->size() != QSize(w, h))
            box->setFixedSize(w, h);
        if (box->styleSheet() != style)
            box->setStyleSheet(style);
    }
}

bool CodeBoxRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const auto it = std::find(m_boxes.begin(), m_boxes.end(), watched);
            const int index = static_cast<int>(it - m_boxes.begin());
            if (m_rule == InputRule::spill && index < kBoxCount - 1)
                focusBox(index + 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CodeBoxRow::setBox(int index, const QString& text)
{
    m_texts[index] = text;
    QLineEdit* target = box(index);
    if (target->text() != text)
        target->setText(text);
}

void CodeBoxRow::edited(int index, const QString& text)
{
    m_handling = true;
    apply(index, text);
    m_handling = false;
    m_editedBox = index;
}

void CodeBoxRow::apply(int index, const QString& text)
{
    const QString before = m_texts[index];
    QString accepted = digitsOf(text);
    if (m_rule == InputRule::singleDigit && accepted.size() > 1)
        accepted = before.size() == 1 ? before : accepted.left(1);
    if (accepted == before) {
        // Nothing the row accepts: the box shows what it held.
        setBox(index, before);
        return;
    }

    if (accepted.size() > 1) {
        // Only the spill and whole-code rules get here: a paste, or a digit typed into a filled box.
        setBox(index, QString());
        if (accepted.size() >= kBoxCount) {
            for (int i = 0; i < kBoxCount; ++i)
                setBox(i, accepted.mid(i, 1));
            focusBox(kBoxCount - 1);
        } else if (m_rule == InputRule::spill) {
            const int count = std::min(static_cast<int>(accepted.size()), kBoxCount - index);
            for (int i = 0; i < count; ++i)
                setBox(index + i, accepted.mid(i, 1));
            focusBox(std::min(index + static_cast<int>(accepted.size()), kBoxCount - 1));
        }
        emit codeChanged();
        if (isComplete())
            emit codeEntered();
        return;
    }

    setBox(index, accepted);
    if (accepted.size() == 1) {
        if (index < kBoxCount - 1)
            focusBox(index + 1);
    } else if (index > 0) {
        focusBox(index - 1);
    }
    emit codeChanged();
    if (m_rule != InputRule::singleDigit && accepted.size() == 1 && isComplete())
        emit codeEntered();
}
