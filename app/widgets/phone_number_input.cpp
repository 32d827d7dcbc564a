#include "app/widgets/phone_number_input.h"

#include "app/core/design/typography.h"
#include "app/core/navigation/navigator.h"
#include "app/widgets/phone_number_input_style.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The country list over a dimmed screen; a tap on the dimmed part closes it without a choice.
class CountryPickerSheet : public QWidget {
public:
    explicit CountryPickerSheet(std::function<void(const QString&)> onPicked)
        : m_onPicked(std::move(onPicked))
    {
        setObjectName(QStringLiteral("countryPicker"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addStretch(3);
        m_sheet = new QWidget(this);
        m_sheet->setObjectName(QStringLiteral("countrySheet"));
        m_sheet->setAttribute(Qt::WA_StyledBackground);
        const PhoneNumberInputStyle& style = PhoneNumberInputStyle::standard();
        m_sheet->setStyleSheet(QStringLiteral(
            "#countrySheet { background: %1; border-top-left-radius: %4px; border-top-right-radius: %4px; }"
            "QLineEdit { border: 1px solid %2; border-radius: %5px; padding: 8px; color: %3; }"
            "QListWidget { border: none; color: %3; font-size: %6px; }")
                                   .arg(cssColor(style.sheet), cssColor(style.searchBorder), cssColor(style.sheetText))
                                   .arg(style.sheetRadius)
                                   .arg(style.searchRadius)
                                   .arg(style.sheetFontSize));
        auto* column = new QVBoxLayout(m_sheet);
        column->setContentsMargins(16, 16, 16, 8);
        m_search = new QLineEdit(m_sheet);
        m_search->setObjectName(QStringLiteral("countrySearch"));
        m_search->setPlaceholderText(QStringLiteral("Search country or code"));
        m_search->setClearButtonEnabled(true);
        m_list = new QListWidget(m_sheet);
        m_list->setObjectName(QStringLiteral("countryList"));
        for (const QString& code : PhoneNumberParser::countries()) {
            auto* item = new QListWidgetItem(PhoneNumberParser::flag(code) + QStringLiteral("  ")
                + PhoneNumberParser::countryName(code) + QStringLiteral("  ") + PhoneNumberParser::dialCode(code));
            item->setData(Qt::UserRole, code);
            m_list->addItem(item);
        }
        column->addWidget(m_search);
        column->addWidget(m_list, 1);
        outer->addWidget(m_sheet, 7);
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { filter(text); });
        connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pick(item->data(Qt::UserRole).toString()); });
        connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { pick(item->data(Qt::UserRole).toString()); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), PhoneNumberInputStyle::standard().dim);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only the dimmed part closes the list; a press on the sheet reaches it through here too.
        if (!m_sheet->geometry().contains(event->position().toPoint()))
            pick({});
    }

private:
    void filter(const QString& text)
    {
        const QString wanted = text.trimmed();
        for (int i = 0; i < m_list->count(); ++i) {
            QListWidgetItem* item = m_list->item(i);
            item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
        }
    }
    void pick(const QString& code)
    {
        const auto onPicked = m_onPicked;
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
        if (!code.isEmpty() && onPicked)
            onPicked(code);
    }

    std::function<void(const QString&)> m_onPicked;
    QWidget* m_sheet;
    QLineEdit* m_search;
    QListWidget* m_list;
};

} // namespace

PhoneNumberInput::PhoneNumberInput(const QString& initialIsoCode, QWidget* parent)
    : QWidget(parent)
    , m_isoCode(initialIsoCode)
    , m_countryButton(new QPushButton(this))
    , m_field(new QLineEdit(this))
{
    const PhoneNumberInputStyle& style = PhoneNumberInputStyle::standard();
    setObjectName(QStringLiteral("phoneNumberInput"));
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(4);

    m_countryButton->setObjectName(QStringLiteral("countryButton"));
    m_countryButton->setCursor(Qt::PointingHandCursor);
    m_countryButton->setFlat(true);
    m_countryButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; font-size: %2px; padding: 4px 8px; border: none; background: transparent; }")
                                       .arg(cssColor(style.text))
                                       .arg(style.countryFontSize));
    connect(m_countryButton, &QPushButton::clicked, this, &PhoneNumberInput::openCountryPicker);

    m_field->setObjectName(QStringLiteral("phoneField"));
    m_field->setMaxLength(kMaxLength);
    m_field->setPlaceholderText(QStringLiteral("Phone number"));
    m_field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_field->setFrame(false);
    QFont font(FontFamilies::poppins);
    font.setPixelSize(style.fontSize);
    m_field->setFont(font);
    // Bare text on the box painted below: under the app's style sheet only a style sheet takes a
    // line edit's own fill and frame away.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; background: transparent; border: none; }").arg(cssColor(style.text)));
    QPalette hint = m_field->palette();
    hint.setColor(QPalette::PlaceholderText, style.hint);
    m_field->setPalette(hint);
    connect(m_field, &QLineEdit::textEdited, this, &PhoneNumberInput::edited);
    connect(m_field, &QLineEdit::returnPressed, this, &PhoneNumberInput::submitted);
    m_field->installEventFilter(this);

    row->addWidget(m_countryButton);
    row->addWidget(m_field, 1);
    refreshCountry();
}

void PhoneNumberInput::setIsoCode(const QString& isoCode)
{
    if (isoCode == m_isoCode)
        return;
    m_isoCode = isoCode;
    refreshCountry();
    // Formatted anew for the new country.
    m_digits = 0;
    edited(m_field->text());
}

PhoneNumberRecord PhoneNumberInput::record() const
{
    return PhoneNumberParser::parse(m_field->text(), m_isoCode);
}

void PhoneNumberInput::openCountryPicker()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<PhoneNumberInput> self = this;
    navigator->pushPopup(new CountryPickerSheet([self](const QString& code) {
        if (self)
            self->setIsoCode(code);
    }),
        PopupRouteOptions { .barrierColor = Qt::transparent, .barrierDismissible = true });
}

void PhoneNumberInput::edited(const QString& text)
{
    const qsizetype digits = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    const bool grew = digits > m_digits;
    m_digits = digits;
    // Formatting only follows added digits: a deleted separator would come straight back.
    const QString formatted = grew ? PhoneNumberParser::formatAsYouType(text, m_isoCode).left(kMaxLength) : QString();
    if (!formatted.isEmpty() && formatted != text) {
        m_field->setText(formatted);
        m_field->setCursorPosition(static_cast<int>(formatted.size()));
    }
    emit changed(record());
}

void PhoneNumberInput::refreshCountry()
{
    m_countryButton->setText(PhoneNumberParser::flag(m_isoCode) + QLatin1Char(' ')
        + PhoneNumberParser::dialCode(m_isoCode) + QStringLiteral(" ▾"));
}

bool PhoneNumberInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void PhoneNumberInput::paintEvent(QPaintEvent*)
{
    const PhoneNumberInputStyle& style = PhoneNumberInputStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), style.radius, style.radius);
    painter.fillPath(box, style.fill);
    const bool focused = m_field->hasFocus();
    painter.setPen(
        focused ? QPen(style.focusedBorder, style.focusedBorderWidth) : QPen(style.border, style.borderWidth));
    painter.drawPath(box);
}
