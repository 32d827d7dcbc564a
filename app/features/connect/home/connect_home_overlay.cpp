#include "app/features/connect/home/connect_home_overlay.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A rounded translucent card that runs its action on a tap: an intention, or a way to match.
class ConnectTapCard : public QWidget {
public:
    struct Look {
        QString emoji;
        QString title;
        QString subtitle; // none: the emoji and title sit centred
        bool highlighted = false;
        bool busy = false;
    };

    ConnectTapCard(Look look, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_look(std::move(look))
        , m_onTap(std::move(onTap))
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        setCursor(m_look.busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setFixedHeight(
            m_look.subtitle.isEmpty() ? (m_look.highlighted ? s.selectedCardHeight : s.cardHeight) : s.actionHeight);
        if (m_look.busy) {
            auto* spinner = new CircularProgressIndicator(s.spinner, 2.0, 20.0, this);
            spinner->setGeometry(20, (height() - 20) / 2, 20, 20);
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(s.busyOpacity);
            setGraphicsEffect(fade);
        }
        setAccessibleName(m_look.title);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(m_look.highlighted ? s.selectedBorder : s.cardBorder, 1.5));
        p.setBrush(m_look.highlighted ? s.selectedFill : s.cardFill);
        const double radius = m_look.subtitle.isEmpty() ? s.cardRadius : s.actionRadius;
        p.drawRoundedRect(box, radius, radius);
        if (m_look.subtitle.isEmpty()) {
            const TextStyle& name = m_look.highlighted ? s.selectedName : s.cardName;
            p.setFont(name.font());
            p.setPen(name.color);
            p.drawText(rect(), Qt::AlignCenter, m_look.emoji + QStringLiteral("  ") + m_look.title);
            return;
        }
        if (!m_look.busy) {
            p.setFont(s.actionTitle.withSize(26).font());
            p.drawText(QRectF(14, 0, 36, height()), Qt::AlignCenter, m_look.emoji);
        }
        const double textLeft = 64;
        const double textWidth = width() - textLeft - 40;
        p.setFont(s.actionTitle.font());
        p.setPen(s.actionTitle.color);
        p.drawText(QRectF(textLeft, height() / 2.0 - 24, textWidth, 24), Qt::AlignLeft | Qt::AlignBottom,
            p.fontMetrics().elidedText(m_look.title, Qt::ElideRight, int(textWidth)));
        p.setFont(s.actionSubtitle.font());
        p.setPen(s.actionSubtitle.color);
        p.drawText(QRectF(textLeft, height() / 2.0 + 2, textWidth, 20), Qt::AlignLeft | Qt::AlignTop,
            p.fontMetrics().elidedText(m_look.subtitle, Qt::ElideRight, int(textWidth)));
        MaterialIcons::paint(
            p, QRectF(width() - 36, (height() - 22) / 2.0, 22, 22), MaterialIcon::chevron_right, s.chevron);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_look.busy && m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    Look m_look;
    std::function<void()> m_onTap;
};

FilledButton::Style connectGlassButton()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    FilledButton::Style style;
    style.fill = s.chipFill;
    style.disabledFill = s.chipFill;
    style.foreground = s.buttonLabel.color;
    style.disabledForeground = s.buttonLabel.color;
    style.height = s.buttonHeight;
    style.radius = 16;
    style.label = s.buttonLabel;
    style.fullWidth = true;
    style.haptic = true;
    return style;
}

} // namespace

ConnectHomeOverlay::ConnectHomeOverlay(ConnectHomeController* controller, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_actions(std::move(actions))
{
    connect(m_controller, &ConnectHomeController::changed, this, &ConnectHomeOverlay::rebuild);
    connect(
        m_controller->phaseAnimation(), &AnimationController::valueChanged, this, &ConnectHomeOverlay::layoutContent);
    rebuild();
}

QString ConnectHomeOverlay::intentionName(const QString& intentId)
{
    if (intentId == QLatin1String("make_friends"))
        return QStringLiteral("Fellowship");
    if (intentId == QLatin1String("emotional_support"))
        return QStringLiteral("Emotional Support\n& Prayer");
    return QStringLiteral("Group Bible Study");
}

QString ConnectHomeOverlay::soloSubtitle(const QString& intentId)
{
    return intentId == QLatin1String("bible_study") ? QStringLiteral("Join a Bible study group")
                                                    : QStringLiteral("Match me into a group");
}

void ConnectHomeOverlay::rebuild()
{
    const int phase = int(m_controller->phase());
    if (phase == m_builtPhase && m_controller->selectedIndex() == m_builtIndex && m_controller->isBusy() == m_builtBusy)
        return;
    m_builtPhase = phase;
    m_builtIndex = m_controller->selectedIndex();
    m_builtBusy = m_controller->isBusy();
    // Later: a tap on the old content may be what changed the phase.
    for (QWidget* old : { m_topBar, m_content }) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    m_topBar = buildTopBar();
    m_content = m_controller->phase() == ConnectHomeController::Phase::categories ? buildCategoryCards()
                                                                                  : buildSubOptionCards();
    m_content->setGraphicsEffect(new QGraphicsOpacityEffect(m_content));
    m_topBar->show();
    m_content->show();
    layoutContent();
}

QWidget* ConnectHomeOverlay::buildTopBar()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(s.sideMargin, 16, s.sideMargin, 0);
    row->setSpacing(8);
    const bool categories = m_controller->phase() == ConnectHomeController::Phase::categories;
    if (!categories) {
        FilledButton::Style style = connectGlassButton();
        style.icon = MaterialIcons::path(MaterialIcon::arrow_back);
        style.fullWidth = false;
        style.height = 40;
        style.radius = 20;
        style.horizontalPadding = 8;
        style.iconSpacing = 0;
        auto* back = new FilledButton(
            QString(), [this] { m_controller->backToCategories(); }, style, bar);
        back->setAccessibleName(QStringLiteral("Back"));
        row->addWidget(back);
    }
    auto* title = new StyledText(
        categories ? QStringLiteral("Rapid Video Intros") : QStringLiteral("How do you want to match?"), s.title, bar);
    row->addWidget(title, 1);
    return bar;
}

QWidget* ConnectHomeOverlay::buildCategoryCards()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s.cardSpacing);
    auto* header = new StyledText(QStringLiteral("Select your intention"), s.subtitle, column);
    header->setAlignment(Qt::AlignHCenter);
    layout->addWidget(header);
    static const char* const emojis[] = { "🤝", "🙏", "📖" };
    const QStringList& ids = ConnectHomeController::intentionIds();
    for (int i = 0; i < ids.size(); ++i) {
        const bool centred = i == m_controller->selectedIndex();
        const QString id = ids.at(i);
        auto* card = new ConnectTapCard(
            { .emoji = QString::fromUtf8(emojis[i]),
                .title = intentionName(id).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                .subtitle = QString(),
                .highlighted = centred },
            [this, i, id, centred] {
                if (centred)
                    m_controller->selectIntent(id);
                else
                    m_controller->setSelectedIndex(i);
            },
            column);
        card->setObjectName(QStringLiteral("intention_") + id);
        layout->addWidget(card);
    }
    return column;
}

QWidget* ConnectHomeOverlay::buildSubOptionCards()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    const QString intent = m_controller->selectedCategory().value_or(QString());
    const bool busy = m_controller->isBusy();
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s.cardSpacing);
    auto* solo = new ConnectTapCard(
        { .emoji = QStringLiteral("🙋"),
            .title = QStringLiteral("I'm By Myself"),
            .subtitle = soloSubtitle(intent),
            .busy = busy },
        [this] { m_controller->startMatchFlow(true, QStringLiteral("group")); }, column);
    solo->setObjectName(QStringLiteral("soloCard"));
    auto* party = new ConnectTapCard(
        { .emoji = QStringLiteral("👥"),
            .title = QStringLiteral("Invite Friends"),
            .subtitle = QStringLiteral("Create a party and queue together"),
            .busy = busy },
        [this] { m_controller->startMatchFlow(false, std::nullopt); }, column);
    party->setObjectName(QStringLiteral("partyCard"));
    layout->addWidget(solo);
    layout->addWidget(party);
    auto* row = new QHBoxLayout;
    row->setSpacing(s.cardSpacing);
    auto* create = new FilledButton(
        QStringLiteral("Create Group"),
        [this] {
            if (m_actions.createRoom)
                m_actions.createRoom();
        },
        connectGlassButton(), column);
    create->setObjectName(QStringLiteral("createGroup"));
    auto* join = new FilledButton(
        QStringLiteral("Join Group"),
        [this] {
            if (m_actions.joinRoom)
                m_actions.joinRoom();
        },
        connectGlassButton(), column);
    join->setObjectName(QStringLiteral("joinGroup"));
    row->addWidget(create);
    row->addWidget(join);
    layout->addLayout(row);
    return column;
}

void ConnectHomeOverlay::layoutContent()
{
    if (!m_topBar || !m_content)
        return;
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    m_topBar->setGeometry(0, 0, width(), m_topBar->sizeHint().height());
    const double shown = m_controller->phaseAnimation()->value();
    const int contentWidth = std::min(width() - 2 * s.sideMargin, 520);
    const int contentHeight = m_content->sizeHint().height();
    const int slide = int((1.0 - shown) * contentHeight * s.contentSlide / 100.0);
    m_content->setGeometry(
        (width() - contentWidth) / 2, height() - s.bottomMargin - contentHeight + slide, contentWidth, contentHeight);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect()))
        fade->setOpacity(shown);
}

void ConnectHomeOverlay::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void ConnectHomeOverlay::paintEvent(QPaintEvent*)
{
    // Lets the selfie show in the middle; dark enough at the edges for the text.
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, s.gradientTop);
    shade.setColorAt(0.35, Qt::transparent);
    shade.setColorAt(0.6, Qt::transparent);
    shade.setColorAt(1, s.gradientBottom);
    p.fillRect(rect(), shade);
}
