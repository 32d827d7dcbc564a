/*
 * Builds the sheet's widgets once, then switches them between a spinner and a sentence. The
 * constructor shows the waiting state through showState() and starts loadExplanation(), which
 * stores the answer, ends the loading flag and calls showState() again. That second call takes its
 * text from shownText() and has the parent lay the sheet out anew, because the text changes the
 * height.
 */
#include "app/features/connect/home/verse_explain_sheet.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator_route.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/services/api/verse/verse_service.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

VerseExplainSheet::VerseExplainSheet(
    BibleVerse verse, std::function<void()> onDiscuss, std::optional<QString> verseId, QWidget* parent)
    : ConnectSheetFrame(
        { .panel = ConnectHomeStyle::standard().navyPanel, .barrier = PopupRouteOptions().barrierColor }, parent)
    , verse(std::move(verse))
    , onDiscuss(std::move(onDiscuss))
    , verseId(std::move(verseId))
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    setObjectName(QStringLiteral("verseExplainSheet"));
    column()->setContentsMargins(24, 30, 24, 24);
    column()->setSpacing(12);
    // The constructor parameter of the same name has already been moved from, so the text must
    // come from the member through this->.
    column()->addWidget(new StyledText(this->verse.reference, s.sheetReference, this));
    TextStyle quote = s.sheetBody;
    quote.italic = true;
    quote.color = s.sheetReference.color;
    auto* text = new StyledText(QLatin1Char('"') + this->verse.text + QLatin1Char('"'), quote, this);
    text->setWordWrap(true);
    column()->addWidget(text);
    column()->addSpacing(4);
    m_spinner = new CircularProgressIndicator(s.spinner, 2.0, 20.0, this);
    m_spinner->setFixedSize(20, 20);
    column()->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_body = new StyledText(QString(), s.sheetBody, this);
    m_body->setObjectName(QStringLiteral("verseExplanation"));
    m_body->setWordWrap(true);
    column()->addWidget(m_body);
    column()->addSpacing(8);
    FilledButton::Style button;
    button.fill = s.accent;
    button.disabledFill = s.accent;
    button.foreground = s.buttonLabel.color;
    button.disabledForeground = s.buttonLabel.color;
    button.height = s.buttonHeight;
    button.radius = 14;
    button.label = s.buttonLabel;
    button.fullWidth = true;
    m_discuss = new FilledButton(
        QStringLiteral("Discuss with Talvio"),
        [this] {
            if (this->onDiscuss)
                this->onDiscuss();
        },
        button, this);
    m_discuss->setObjectName(QStringLiteral("discussButton"));
    column()->addWidget(m_discuss);
    // The waiting state goes up first: without a verse id loadExplanation() finishes before it
    // returns, and its own showState() has to come last.
    showState();
    loadExplanation();
}

QString VerseExplainSheet::shownText() const
{
    // A present but empty explanation still counts; a missing one falls through to the verse's own
    // reason.
    if (m_explanation)
        return *m_explanation;
    if (verse.reason)
        return *verse.reason;
    return QString::fromLatin1(kDefaultSentence);
}

QCoro::Task<> VerseExplainSheet::loadExplanation()
{
    if (!verseId) {
        m_isLoading = false;
        showState();
        co_return;
    }
    // The sheet may be destroyed during the wait; this guard keeps the resumed coroutine from
    // touching its members.
    QPointer<VerseExplainSheet> self(this);
    const std::optional<QString> explanation = co_await VerseService::instance().explainVerse(*verseId);
    if (!self)
        co_return;
    m_explanation = explanation;
    m_isLoading = false;
    showState();
}

void VerseExplainSheet::showState()
{
    m_spinner->setVisible(m_isLoading);
    m_body->setVisible(!m_isLoading);
    m_body->setText(m_isLoading ? QString() : shownText());
    updateGeometry();
    if (QWidget* host = parentWidget()) {
        // The barrier sizes the sheet from its hint: let it measure again.
        QResizeEvent again(host->size(), host->size());
        // sendEvent() runs the parent's handler before it returns, so the event can live on the
        // stack.
        QCoreApplication::sendEvent(host, &again);
    }
}
