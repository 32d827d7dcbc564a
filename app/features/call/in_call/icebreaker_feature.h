#pragma once

#include "app/models/icebreaker_question.h"
#include "app/utils/wire_json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class IcebreakerService;
class InCallMessenger;

// The deck of question cards both people of a call can open; while it is open the two decks show
// the same position. The room owns it and hands in what it knows through getters.
class IcebreakerFeature : public QObject {
    Q_OBJECT
public:
    // A partner's open message this soon after the call start is a stale state and is ignored.
    static constexpr qint64 kOpenGuardSeconds = 5;
    static constexpr qint64 kSyncSettleMs = 100;
    static constexpr qreal kDragMinX = -100;
    static constexpr qreal kDragMaxX = 100;
    static constexpr qreal kDragMinY = -80;
    static constexpr qreal kDragMaxY = 300;
    static constexpr int kMaxDots = 5;

    struct Hooks {
        // None while the room cannot send: the deck then works locally.
        std::function<std::shared_ptr<InCallMessenger>()> getMessenger;
        std::function<QDateTime()> getCallStartTime;
        std::function<void()> onChanged;
    };

    explicit IcebreakerFeature(Hooks hooks, IcebreakerService& service, QObject* parent = nullptr);

    const QList<IcebreakerQuestion>& questions() const { return m_questions; }
    bool isVisible() const { return m_isVisible; }
    int currentIndex() const { return m_currentIndex; }
    QPointF dragOffset() const { return m_dragOffset; }
    bool isSyncing() const { return m_isSyncing; }

    // Fills the deck from the service; an empty list changes nothing.
    QCoro::Task<> loadQuestions();
    // What a finished load stores.
    void setQuestions(QList<IcebreakerQuestion> questions);

    // Opens (at question 0) or closes the deck and tells the partner; false without questions.
    bool toggleCards();
    // Jumps to the question the current millisecond picks; none without questions.
    std::optional<int> shuffle();
    void onPageChanged(int index);
    // Closes with the × and brings the deck home.
    void close();
    void onDragUpdate(QPointF movement);
    void onDragEnd();
    void reset();
    // A received "icebreaker" message's data: the index the room brings to the front, or none.
    // Raises JsonFormatError on a value of the wrong kind, leaving the state unchanged.
    std::optional<int> handleMessage(const Json& data);
    void resetSyncFlag();

    // The questions the page dots stand for, at most five around the card in front.
    static QList<int> dotWindow(int count, int current);

private:
    void sendState(bool visible, int index);

    Hooks m_hooks;
    IcebreakerService& m_service;
    QList<IcebreakerQuestion> m_questions;
    bool m_isVisible = false;
    int m_currentIndex = 0;
    QPointF m_dragOffset;
    bool m_isSyncing = false;
};
