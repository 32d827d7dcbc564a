/*
 * Builds the form for naming a new group, with a fold-out explanation below it. The form creates
 * nothing itself: the return key and the button both emit createRequested(), and setCreating()
 * tells it when a creation runs. While m_creating is set, both ways are blocked and a spinner
 * replaces the button's label. The explanation is a switcher between an empty widget and a filled
 * one, and toggleHowItWorks() keeps chevron, content and height in step with m_open.
 */
#include "app/features/connect/rooms/create_room_form.h"

#include "app/features/connect/map/map_glyphs.h"
#include "app/features/connect/party_glyphs.h"
#include "app/features/connect/party_sheet_button.h"
#include "app/features/connect/rooms/create_room_controller.h"
#include "app/features/connect/rooms/fade_switcher.h"
#include "app/features/connect/rooms/room_views.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The "How it works" chevron, turned upside down as the panel opens.
class RoomChevron : public QWidget {
public:
    RoomChevron(const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
        , m_turn(new AnimationController(CreateRoomForm::kChevronMs, this))
    {
        setFixedSize(22, 22);
        // Presses on the chevron pass through to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(m_turn, &AnimationController::valueChanged, this, [this] { update(); });
    }
    void setOpen(bool open)
    {
        if (open)
            m_turn->forward();
        else
            m_turn->reverse();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shifting the centre to the origin and back turns the glyph on the spot; an animation
        // value of 0.5 gives 90 degrees, and 1 gives the full half turn.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(180.0 * m_turn->value());
        painter.translate(-width() / 2.0, -height() / 2.0);
        MaterialIcons::paint(painter, QRectF(rect()), MaterialIcon::expand_more, m_colour);
    }

private:
    QColor m_colour;
    AnimationController* m_turn;
};

} // namespace

CreateRoomForm::CreateRoomForm(const RoomsStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    const RoomsStyle& s = m_style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // A copy for the glyph callbacks below, which capture it by value because they run after the
    // constructor has returned.
    const QColor accent = s.accent;
    column->addWidget(
        new RoomIconCircle([accent](QPainter& p, const QRectF& r) { paintMapGlyph(p, r, MapGlyph::group, accent); }, 80,
            40, s.accentTint, this),
        0, Qt::AlignCenter);
    column->addSpacing(6);
    column->addWidget(roomLabel(QStringLiteral("Start Your Community"), s.headline, this, true));
    // The room is created public: members find it by name.
    column->addWidget(roomLabel(
        QStringLiteral("Create a space for your church or group that others can find by name"), s.body, this, true));
    column->addSpacing(18);
    column->addWidget(roomLabel(QStringLiteral("GROUP NAME"), s.label, this));

    auto* fieldBox = new QFrame(this);
    fieldBox->setObjectName(QStringLiteral("nameBox"));
    // The rule is tied to the box's name so that it does not spread to other frames inside the
    // box.
    fieldBox->setStyleSheet(
        QStringLiteral("QFrame#nameBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(s.field.name(QColor::HexArgb), s.fieldBorder.name(QColor::HexArgb)));
    fieldBox->setFixedHeight(52);
    auto* field = new QHBoxLayout(fieldBox);
    field->setContentsMargins(14, 0, 14, 0);
    field->setSpacing(10);
    field->addWidget(
        new RoomIconCircle([accent](QPainter& p, const QRectF& r) { paintMapGlyph(p, r, MapGlyph::church, accent); },
            22, 20, Qt::transparent, fieldBox));
    m_name = new QLineEdit(fieldBox);
    m_name->setPlaceholderText(QStringLiteral("e.g., Grace Church, Bible Study Group"));
    m_name->setFont(s.fieldText.font());
    // The surrounding box draws the border, so the field's own frame is turned off, as is the
    // focus ring of macOS on the next line.
    m_name->setFrame(false);
    m_name->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(s.fieldText.color.name()));
    // The stylesheet colours the typed text; the placeholder's colour is set separately, through
    // the palette.
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::PlaceholderText, s.muted);
    m_name->setPalette(palette);
    // The return key stays active during a creation, so it needs the same check as the button.
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (!m_creating)
            emit createRequested();
    });
    field->addWidget(m_name, 1);
    column->addWidget(fieldBox);
    column->addSpacing(12);

    m_create = new PartySheetButton(
        QStringLiteral("Create Group"), { .label = s.button, .fill = s.accent, .height = 54, .radius = 27 }, this);
    m_create->setCursor(Qt::PointingHandCursor);
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        if (!m_creating)
            emit createRequested();
    });
    // A child of the button and in no layout, so it lies over the button and setCreating() has to
    // place it.
    m_spinner = new CircularProgressIndicator(s.onAccent, 2.0, 20.0, m_create);
    m_spinner->hide();
    column->addWidget(m_create);
    column->addSpacing(8);

    const QColor muted = s.muted;
    m_howItWorks = new PartySheetButton(QStringLiteral("How it works"),
        { .label = s.helpRow,
            .height = 40,
            .icon
            = [muted](QPainter& p, const QRectF& r, const QColor&) { paintMapGlyph(p, r, MapGlyph::help, muted); } },
        this);
    m_howItWorks->setCursor(Qt::PointingHandCursor);
    connect(m_howItWorks, &QAbstractButton::clicked, this, &CreateRoomForm::toggleHowItWorks);
    auto* helpRow = new QHBoxLayout;
    helpRow->addWidget(m_howItWorks);
    helpRow->addStretch();
    m_chevron = new RoomChevron(muted, this);
    helpRow->addWidget(m_chevron);
    column->addLayout(helpRow);

    m_panel = new FadeSwitcher(kPanelFadeMs, this);
    // This widget stays empty; it gives the switcher something to fade to when the explanation
    // closes.
    m_panelClosed = new QWidget(m_panel);
    m_panelOpen = new QWidget(m_panel);
    auto* lines = new QVBoxLayout(m_panelOpen);
    lines->setContentsMargins(8, 4, 8, 4);
    lines->setSpacing(10);
    struct Line {
        RoomIconCircle::Glyph glyph;
        const char* text;
    };
    // Each entry pairs a glyph callback with its text, so another line of explanation needs only
    // another entry here.
    const Line items[] = {
        { [accent](QPainter& p, const QRectF& r) { paintMapGlyph(p, r, MapGlyph::group, accent); },
            "Members match only with other members in your group" },
        { [accent](QPainter& p, const QRectF& r) { paintMapGlyph(p, r, MapGlyph::videoCall, accent); },
            "One-on-one video conversations within your community" },
        { [accent](QPainter& p, const QRectF& r) { MaterialIcons::paint(p, r, MaterialIcon::all_inclusive, accent); },
            "Free unlimited session extensions for group members" },
    };
    for (const Line& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // Aligned to the top, so the icon stays beside the first line when the text wraps.
        row->addWidget(new RoomIconCircle(item.glyph, 20, 18, Qt::transparent, m_panelOpen), 0, Qt::AlignTop);
        QLabel* text = roomLabel(QString::fromLatin1(item.text), s.helpLine, m_panelOpen);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        lines->addLayout(row);
    }
    m_learnMore
        = new PartySheetButton(CreateRoomController::learnMoreText(), { .label = s.link, .height = 32 }, m_panelOpen);
    m_learnMore->setCursor(Qt::PointingHandCursor);
    connect(m_learnMore, &QAbstractButton::clicked, this, &CreateRoomForm::learnMoreRequested);
    lines->addWidget(m_learnMore, 0, Qt::AlignLeft);
    m_panel->addWidget(m_panelClosed);
    m_panel->addWidget(m_panelOpen);
    m_panel->switchTo(m_panelClosed);
    // A hidden widget takes no room in the layout, so the form starts without a gap where the
    // panel will open.
    m_panel->setVisible(false);
    column->addWidget(m_panel);
    column->addStretch();
}

QAbstractButton* CreateRoomForm::createButton() const
{
    return m_create;
}

void CreateRoomForm::setCreating(bool creating)
{
    m_creating = creating;
    // The spinner stands in place of the label.
    m_create->setText(creating ? QString() : QStringLiteral("Create Group"));
    // Worked out on each call, because the button gets its width from the layout only after
    // construction. A button 300 by 54 puts the spinner at 140, 17.
    m_spinner->setGeometry((m_create->width() - 20) / 2, (m_create->height() - 20) / 2, 20, 20);
    m_spinner->setVisible(creating);
}

void CreateRoomForm::toggleHowItWorks()
{
    HapticFeedback::lightImpact();
    // Flipped first, since the chevron, the content and the height below all read the new state.
    m_open = !m_open;
    // The cast holds because the constructor puts a RoomChevron into this member; the class is
    // local to this file.
    static_cast<RoomChevron*>(m_chevron)->setOpen(m_open);
    // From the first toggle on the panel stays visible, and closing it works through the height
    // alone.
    m_panel->setVisible(true);
    m_panel->switchTo(m_open ? m_panelOpen : m_panelClosed);
    // The height changes at once while the switcher changes the content. Closed, a fixed height of
    // 0 gives the space back to the form; open, the panel takes the height its content asks for.
    m_panel->setFixedHeight(m_open ? m_panelOpen->sizeHint().height() : 0);
}
