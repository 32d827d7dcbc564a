#pragma once

#include "app/features/call/in_call/in_call_notice.h"
#include "app/models/report_type.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

// The call's options sheet: report the partner for one of five reasons while the call goes on,
// or block the partner, which ends the call. The room owns it and hands in what it knows.
class ReportBlockFeature : public QObject {
    Q_OBJECT
public:
    // The call ends this long after the block request, so its notice can be read.
    static constexpr qint64 kEndAfterBlockMs = 500;
    static constexpr qint64 kReportBusyMs = 10'000;
    static constexpr qint64 kReportResultMs = 3000;
    static constexpr qint64 kReportRefusedMs = 4000;
    static constexpr qint64 kBlockNoticeMs = 2000;

    struct Hooks {
        std::function<std::optional<QString>()> getPartnerUserId {};
        // The token the room was opened with; none: the session's.
        std::function<std::optional<QString>()> getSessionToken {};
        std::function<std::optional<QString>()> getRoomId {};
        // Ends the call as left early.
        std::function<void()> onEndCall {};
        // The room's widget: the sheets and the confirmation open over it.
        std::function<QWidget*()> getHost {};
        std::function<QList<QVariantMap>()> getParticipants {};
        std::function<std::optional<QString>()> getPartnerName {};
        std::function<void()> onStateChanged {};
        std::function<void(const InCallNotice&)> showNotice {};
        std::function<void()> hideNotice {};
    };

    struct Reason {
        QString label;
        ReportType type;
    };

    explicit ReportBlockFeature(Hooks hooks, QObject* parent = nullptr);

    // The options sheet is on screen; the room draws its options button active meanwhile.
    bool isUtilityModalOpen() const { return m_isUtilityModalOpen; }
    void setUtilityModalOpen(bool open);

    // The partner's name, then the first participant's, then "Partner".
    QString partnerName() const;

    // Opens the options sheet over the room.
    void showUtilityModal();
    // The report sheet and the block confirmation, each over the room.
    void showReportModal(const QString& name);
    void showBlockConfirmation(const QString& name);

    // The five in-call reasons in display order.
    static const QList<Reason>& reasons();
    // The type a reason's label is sent as, compared without regard to case; none for another label.
    static std::optional<ReportType> reportTypeFor(const QString& label);

    // Files the report with the label as its description; the call goes on whatever the outcome.
    QCoro::Task<> submitReport(QString label);
    // Blocks the partner; the call ends kEndAfterBlockMs after the request whatever its outcome,
    // at once without the partner's id or a session.
    QCoro::Task<> blockUser(QString name);

private:
    void notice(const InCallNotice& notice);

    Hooks m_hooks;
    bool m_isUtilityModalOpen = false;
};
