/*
 * Shows the steps of joining a party by its code and swaps itself for the lobby at the end. The
 * constructor builds the widgets once, and render() then shows, hides and fills them from the
 * controller's phase when changed() arrives. Work starts at the first show event rather than at
 * construction, which leaves time to set a known party or a preview. Clicks go to the controller
 * or the navigator, and lobbyRequested leads to openLobby().
 */
#include "app/features/connect/party_join_by_code_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/features/connect/party_intent.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/connect/party_lobby_style.h"
#include "app/features/connect/party_sheet_button.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The parameter hides the member of the same name and has been moved from, so the controller is
// given this->shareCode. That member is declared before m_controller and is therefore set first.
PartyJoinByCodeScreen::PartyJoinByCodeScreen(QString shareCode, QWidget* parent)
    : QWidget(parent)
    , shareCode(std::move(shareCode))
    , m_controller(new PartyJoinByCodeController(this->shareCode, this))
{
    const PartyLobbyStyle style = PartyLobbyStyle::current();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->addStretch();
    m_spinner = new CircularProgressIndicator(style.accent, 4.0, 36.0, this);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_icon = partyLabel(QString(), style.joinTitle.withSize(44), this);
    layout->addWidget(m_icon);
    m_title = partyLabel(QString(), style.joinTitle, this);
    layout->addWidget(m_title);
    m_text = partyLabel(QString(), style.joinText, this);
    layout->addWidget(m_text);
    layout->addSpacing(8);
    m_join = new PartySheetButton(QStringLiteral("Join Party"),
        { .label = style.startLabel, .fill = style.accent, .height = 50, .radius = 25 }, this);
    m_join->setMinimumWidth(220);
    connect(m_join, &QAbstractButton::clicked, this, [this] { m_controller->join(); });
    layout->addWidget(m_join, 0, Qt::AlignCenter);
    m_back = new PartySheetButton(QStringLiteral("Go Back"),
        { .label = style.joinText, .border = argb(AppColors::white30), .height = 50, .radius = 25 }, this);
    m_back->setMinimumWidth(220);
    connect(m_back, &QAbstractButton::clicked, this, &PartyJoinByCodeScreen::goBack);
    layout->addWidget(m_back, 0, Qt::AlignCenter);
    layout->addStretch();

    connect(m_controller, &PartyJoinByCodeController::changed, this, &PartyJoinByCodeScreen::render);
    connect(m_controller, &PartyJoinByCodeController::lobbyRequested, this, &PartyJoinByCodeScreen::openLobby);
    render();
}

PartyJoinByCodeScreen::PartyJoinByCodeScreen(QString shareCode, QString partyId, QString intent, QWidget* parent)
    : PartyJoinByCodeScreen(std::move(shareCode), parent)
{
    // Setting these after the delegated constructor is early enough, since they are first read in
    // showEvent().
    m_knownPartyId = std::move(partyId);
    m_knownIntent = std::move(intent);
}

void PartyJoinByCodeScreen::showPreview(
    PartyJoinByCodeController::Phase phase, const QString& intent, const QString& errorText)
{
    // Keeps a later show event from starting a real lookup over the preview.
    m_started = true;
    m_controller->showPreview(phase, intent, errorText);
}

QString PartyJoinByCodeScreen::shownText() const
{
    return m_text->text();
}

void PartyJoinByCodeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, so the flag keeps the lookup to the
    // first one.
    if (!m_started) {
        m_started = true;
        if (m_knownPartyId.isEmpty())
            m_controller->start();
        else
            m_controller->startWithParty(m_knownPartyId, m_knownIntent);
    }
}

void PartyJoinByCodeScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), PartyLobbyStyle::current().joinPage);
}

void PartyJoinByCodeScreen::render()
{
    const PartyJoinByCodeController& c = *m_controller;
    const bool loading = c.isLoading();
    const bool confirming = c.phase() == PartyJoinByCodeController::Phase::confirming;
    m_spinner->setVisible(loading);
    m_icon->setVisible(!loading);
    m_title->setVisible(confirming);
    m_join->setVisible(confirming);
    m_back->setVisible(!loading);
    if (loading) {
        m_text->setText(QStringLiteral("Joining party..."));
    } else if (confirming) {
        m_icon->setText(PartyIntent::emoji(c.intent()));
        m_title->setText(PartyIntent::label(c.intent()));
        m_text->setText(QStringLiteral("You have been invited to join this party."));
    } else {
        // Only Phase::failed is left here. The label that holds the emoji while confirming now
        // takes a pixmap; a QLabel shows whichever was set last.
        const PartyLobbyStyle style = PartyLobbyStyle::current();
        QPixmap icon(48, 48);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        MaterialIcons::paint(painter, QRectF(0, 0, 48, 48), MaterialIcon::error_outline, style.joinError);
        // The painter has to let go of the pixmap before the label takes it.
        painter.end();
        m_icon->setPixmap(icon);
        // showPreview() can set failed without a text, so an empty one gets a general message.
        m_text->setText(c.errorText().isEmpty() ? QStringLiteral("Something went wrong.") : c.errorText());
    }
}

void PartyJoinByCodeScreen::goBack()
{
    // Pops only while this screen is the current one; otherwise pop() could take away another
    // screen.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}

void PartyJoinByCodeScreen::openLobby(const QString& intent, const QString& partyId)
{
    // A join can finish after another screen has come on top, and then no lobby is opened over it.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pushReplacement(new PartyLobbyScreen(intent, partyId));
}
