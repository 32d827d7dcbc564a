/*
 * Runs the report and block flows of a call: the options sheet leads to either the reason sheet or
 * the block confirmation, and those start the coroutines that send the request. What the flows
 * know of the room and do to it goes through the hooks, which are asked afresh at each step. Every
 * coroutine can outlive the feature while it waits, so a QPointer to the feature is tested before
 * its members are used again. Reporting leaves the call running, while each block path that finds
 * the feature still alive leads to onEndCall.
 */
#include "app/features/call/in_call/report_block_feature.h"

#include "app/api/api_config.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/call/in_call/in_call_icons.h"
#include "app/features/call/in_call/in_call_options_sheet.h"
#include "app/features/call/in_call/in_call_report_sheet.h"
#include "app/features/call/in_call/in_call_style.h"
#include "app/services/api/safety_api.h"
#include "app/services/api/user_api_service.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>
#include <QPointer>

namespace {

void reportBlockLog(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[ReportBlockFeature] ") + line;
}

// Prefers the navigator around the host and falls back to the application's. The result can still
// be null, in which case the callers open nothing.
Navigator* reportBlockNavigator(QWidget* host)
{
    Navigator* navigator = host ? Navigator::of(host) : nullptr;
    return navigator ? navigator : AppNavigator::state();
}

// Folds three cases into none: no getter set, a getter that returns none, and an empty string.
// Callers then need a single test for a missing value.
std::optional<QString> reportBlockGiven(const std::function<std::optional<QString>()>& getter)
{
    if (!getter)
        return std::nullopt;
    std::optional<QString> value = getter();
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

ReportBlockFeature::ReportBlockFeature(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

// The hook fires only on a real change, so setting the same value twice causes no second redraw.
// The flag is stored first, so the hook already reads the new value.
void ReportBlockFeature::setUtilityModalOpen(bool open)
{
    if (m_isUtilityModalOpen == open)
        return;
    m_isUtilityModalOpen = open;
    if (m_hooks.onStateChanged)
        m_hooks.onStateChanged();
}

void ReportBlockFeature::notice(const InCallNotice& notice)
{
    if (m_hooks.showNotice)
        m_hooks.showNotice(notice);
}

QString ReportBlockFeature::partnerName() const
{
    if (const std::optional<QString> name = reportBlockGiven(m_hooks.getPartnerName))
        return *name;
    const QList<QVariantMap> participants = m_hooks.getParticipants ? m_hooks.getParticipants() : QList<QVariantMap>();
    if (!participants.isEmpty()) {
        const QVariant name = participants.first().value(QStringLiteral("name"));
        if (name.isValid() && !name.isNull())
            return name.toString();
    }
    return QStringLiteral("Partner");
}

// "Fake profile" and "Other" share one type, so the type alone cannot tell them apart; the label
// sent along with the report does.
const QList<ReportBlockFeature::Reason>& ReportBlockFeature::reasons()
{
    static const QList<Reason> list {
        { QStringLiteral("Inappropriate behavior"), ReportType::inappropriate },
        { QStringLiteral("Harassment or bullying"), ReportType::harassment },
        { QStringLiteral("Spam or scam"), ReportType::spam },
        { QStringLiteral("Fake profile"), ReportType::other },
        { QStringLiteral("Other"), ReportType::other },
    };
    return list;
}

// "SPAM OR SCAM" gives the spam type, while an unlisted label gives none, which submitReport()
// turns into the type other.
std::optional<ReportType> ReportBlockFeature::reportTypeFor(const QString& label)
{
    for (const Reason& reason : reasons()) {
        if (reason.label.compare(label, Qt::CaseInsensitive) == 0)
            return reason.type;
    }
    return std::nullopt;
}

void ReportBlockFeature::showUtilityModal()
{
    QWidget* host = m_hooks.getHost ? m_hooks.getHost() : nullptr;
    Navigator* navigator = reportBlockNavigator(host);
    if (!navigator)
        return;
    // The name is read once and copied into both handlers, so the next sheet shows the same name
    // even if the participants change while this one is open.
    const QString name = partnerName();
    setUtilityModalOpen(true);
    QPointer<ReportBlockFeature> self(this);
    auto* sheet = new InCallOptionsSheet(name);
    // Each row closes the sheet first, then opens what follows.
    connect(sheet, &InCallOptionsSheet::reportChosen, this, [self, navigator = QPointer<Navigator>(navigator), name] {
        if (navigator)
            navigator->pop();
        if (self)
            self->showReportModal(name);
    });
    connect(sheet, &InCallOptionsSheet::blockChosen, this, [self, navigator = QPointer<Navigator>(navigator), name] {
        if (navigator)
            navigator->pop();
        if (self)
            self->showBlockConfirmation(name);
    });
    // The navigator is also the connection's context, so Qt drops the connection when it is
    // destroyed and the plain pointer is not used after that.
    connect(sheet, &InCallOptionsSheet::closeRequested, navigator, [navigator] { navigator->pop(); });
    // However it closes, the options button loses its active look.
    connect(sheet, &QObject::destroyed, this, [this] { setUtilityModalOpen(false); });
    navigator->pushPopup(sheet,
        { .barrierColor = Qt::transparent,
            .barrierDismissible = true,
            .placement = PopupRouteOptions::Placement::bottomSheet });
}

void ReportBlockFeature::showReportModal(const QString& name)
{
    Navigator* navigator = reportBlockNavigator(m_hooks.getHost ? m_hooks.getHost() : nullptr);
    if (!navigator)
        return;
    QPointer<ReportBlockFeature> self(this);
    auto* sheet = new InCallReportSheet(name, reasons());
    // The sheet hands back the label, not the type; submitReport() looks the type up again in the
    // same list.
    connect(sheet, &InCallReportSheet::reasonChosen, this,
        [self, navigator = QPointer<Navigator>(navigator)](const QString& label) {
            if (navigator)
                navigator->pop();
            if (self)
                self->submitReport(label);
        });
    connect(sheet, &InCallReportSheet::closeRequested, navigator, [navigator] { navigator->pop(); });
    navigator->pushPopup(sheet,
        { .barrierColor = Qt::transparent,
            .barrierDismissible = true,
            .placement = PopupRouteOptions::Placement::bottomSheet });
}

void ReportBlockFeature::showBlockConfirmation(const QString& name)
{
    QWidget* host = m_hooks.getHost ? m_hooks.getHost() : nullptr;
    Navigator* navigator = reportBlockNavigator(host);
    if (!navigator)
        return;
    QPointer<ReportBlockFeature> self(this);
    QPointer<Navigator> guard(navigator);
    QList<DialogAction> actions;
    // The confirmation is popped before the block starts, so it does not stay up during the
    // request. Both pointers are guarded because the room can go away while the question is open.
    actions.append(DialogAction(
        QStringLiteral("Block"),
        [self, guard, name] {
            HapticFeedback::heavyImpact();
            if (guard)
                guard->pop();
            if (self)
                self->blockUser(name);
        },
        true, true));
    actions.append(DialogAction(QStringLiteral("Cancel"), [guard] {
        if (guard)
            guard->pop();
    }));
    // Without a host the navigator itself serves as the widget to show the dialog over.
    BaseDialog::show(host ? host : navigator, QStringLiteral("Block ") + name + QStringLiteral("?"),
        QStringLiteral("They won't be able to contact you or see your profile. This will end the current call."),
        InCallIcons::badge(InCallIcon::block), actions);
}

// The label is taken by value because the coroutine still needs it after its caller has returned.
// The hooks are read before the first wait, so the report names the partner and room of the moment
// the reason was chosen.
QCoro::Task<> ReportBlockFeature::submitReport(QString label)
{
    QPointer<ReportBlockFeature> self(this);
    std::optional<QString> token = reportBlockGiven(m_hooks.getSessionToken);
    const std::optional<QString> reported = reportBlockGiven(m_hooks.getPartnerUserId);
    const std::optional<QString> roomId = reportBlockGiven(m_hooks.getRoomId);
    // The session is asked only when the room gave no usable token.
    if (!token)
        token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    // Token and partner id are both required, but the room id is not: without one the report is
    // still sent.
    if (!token || token->isEmpty() || !reported) {
        notice({ .text = QStringLiteral("Unable to submit report. Please try again."),
            .tone = InCallNotice::Tone::failure,
            .durationMs = kReportRefusedMs });
        co_return;
    }
    const ReportType type = reportTypeFor(label).value_or(ReportType::other);
    notice({ .text = QStringLiteral("Submitting report..."), .durationMs = kReportBusyMs, .busy = true });
    const SafetyApi api(ApiConfig::dynamicBaseUrl());
    const SafetyApiResponse<Json> result
        = co_await api.reportUser(label, type, *reported, *token, roomId, roomId, QStringLiteral("video_room"));
    if (!self)
        co_return;
    // The busy notice could otherwise stay for up to its 10 seconds, so it is taken down before
    // the outcome is shown.
    if (m_hooks.hideNotice)
        m_hooks.hideNotice();
    if (result.success()) {
        notice({ .text = QStringLiteral("Report submitted. Thank you."),
            .tone = InCallNotice::Tone::success,
            .durationMs = kReportResultMs });
        co_return;
    }
    // The error text from the answer is preferred; a missing or empty one gives the general
    // sentence.
    const QString error = result.error().value_or(QString());
    notice({ .text = error.isEmpty() ? QStringLiteral("Failed to submit report") : error,
        .tone = InCallNotice::Tone::failure,
        .durationMs = kReportResultMs });
}

// Uses the session's token, not the one from getSessionToken as submitReport() does. onEndCall
// must be set, since it is called here without the test the other hooks get.
QCoro::Task<> ReportBlockFeature::blockUser(QString name)
{
    QPointer<ReportBlockFeature> self(this);
    const std::optional<QString> partner = reportBlockGiven(m_hooks.getPartnerUserId);
    if (!partner) {
        reportBlockLog(QStringLiteral("No partner id: the call ends without a block"));
        m_hooks.onEndCall();
        co_return;
    }
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        reportBlockLog(QStringLiteral("No session: the call ends without a block"));
        m_hooks.onEndCall();
        co_return;
    }
    // From here to the next test of self only locals and parameters are used, so the feature may
    // disappear during either wait. A missing user id is sent as an empty string.
    const QString userId = (co_await UserSession::instance().userId()).value_or(QString());
    // Has three states: true for a block that went through, false for a refusal, and unset when an
    // exception ended the request. Unset matches neither comparison below, so that case is logged
    // without a notice.
    std::optional<bool> blocked;
    try {
        UserApiService service;
        const ApiResponse<Json> result = co_await service.blockUser(*partner, *token, userId);
        blocked = result.success();
        if (!result.success())
            reportBlockLog(QStringLiteral("The block was refused: ") + result.error().value_or(QString()));
    } catch (const std::exception& error) {
        reportBlockLog(QStringLiteral("The block failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // A refused block is not claimed as done; the call ends all the same.
    if (blocked == true) {
        notice({ .text = name + QStringLiteral(" has been blocked"),
            .tone = InCallNotice::Tone::success,
            .durationMs = kBlockNoticeMs });
    } else if (blocked == false) {
        notice({ .text = QStringLiteral("Couldn't block %1. Please try again.").arg(name),
            .tone = InCallNotice::Tone::failure,
            .durationMs = kBlockNoticeMs });
    }
    // The 500 ms start once the answer or the exception is in, so a request that takes two seconds
    // ends the call after about two and a half.
    Clock::instance().schedule(kEndAfterBlockMs, this, [this] { m_hooks.onEndCall(); });
}
