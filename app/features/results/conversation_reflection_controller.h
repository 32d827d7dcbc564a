#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

#include <optional>

class ClockTimer;

// The feedback step after a call with a stranger: a thank-you pause, "Would you chat again?", one
// optional reason chip, and safety concerns when the partner felt unsafe. Each card sends at most
// one feedback: "final" when the user finished, "primary" when they answered and then left.
class ConversationReflectionController : public QObject {
    Q_OBJECT
public:
    enum class Phase { prePause, question, chips, safety, submitted };
    enum class ConnectAgain { yes, perhaps, no };

    struct Choice {
        QString label;
        QString key;
    };

    static constexpr qint64 kPrePauseMs = 2200;
    static constexpr int kDetailsMaxLength = 300;
    static constexpr auto kFeltUnsafe = "felt_unsafe";

    ConversationReflectionController(QString roomId, QString partnerUserId, QObject* parent = nullptr);
    // Leaving the card: an answer without a finished card sends the primary stage.
    ~ConversationReflectionController() override;

    // The pause before the question, on the app's clock.
    void start();

    Phase phase() const { return m_phase; }
    std::optional<ConnectAgain> answer() const { return m_answer; }
    const QStringList& selectedConcerns() const { return m_selectedConcerns; }
    const QString& details() const { return m_details; }
    bool canSubmitReport() const { return !m_selectedConcerns.isEmpty(); }
    // A safety concern is selected: the thank-you says so.
    bool hasConcerns() const { return !m_selectedConcerns.isEmpty(); }

    void onAnswer(ConnectAgain answer);
    void onChipTap(const QString& key);
    void onSkip();
    void onSafetyBack();
    void toggleConcern(const QString& key);
    // Longer texts are cut to 300 characters.
    void setDetails(const QString& details);
    void submitSafetyConcern();

    static QString responseName(ConnectAgain answer);
    // The answer's title and chips, in display order.
    static QString chipsTitle(ConnectAgain answer);
    static QList<Choice> chips(ConnectAgain answer);
    static QList<Choice> concerns();

signals:
    void changed();

private:
    struct Feedback {
        QString response;
        bool isFinal = true;
        QString stage;
        QStringList attributions {};
        QStringList concerns {};
        std::optional<QString> details {};
    };

    void setPhase(Phase phase);
    void submitFeedback(Feedback feedback);
    // Runs on after the card is gone: it holds everything it needs.
    static QCoro::Task<> send(QString roomId, QString partnerUserId, Feedback feedback, std::function<void()> done);

    QString m_roomId;
    QString m_partnerUserId;
    Phase m_phase = Phase::prePause;
    std::optional<ConnectAgain> m_answer;
    bool m_isSubmitting = false;
    bool m_primarySent = false;
    bool m_finalSent = false;
    QStringList m_selectedConcerns;
    QString m_details;
    ClockTimer* m_pause = nullptr;
};
