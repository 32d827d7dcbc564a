#pragma once

#include "app/models/bible_verse.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>

// The verse in the Connect tab's top bar: a built-in one until the backend's personalised verse
// of the day arrives, the user's feedback on it, and the message that takes it into a
// conversation with the companion.
class ConnectVerse : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSnackBarMs = 1000;

    // showSnackBar: a short floating notice while the tab is shown.
    explicit ConnectVerse(std::function<void(QString text, qint64 durationMs)> showSnackBar, QObject* parent = nullptr);

    const BibleVerse& verse() const { return m_verse; }
    bool isVersePersonalized() const { return m_isVersePersonalized; }

    // Takes the backend's verse when it is personalised; anything else keeps the built-in one.
    QCoro::Task<> loadPersonalizedVerse();
    // "helpful" or "not_for_me": sent, tracked and thanked for on every tap, the same verse
    // included; nothing without a verse id.
    void onVerseFeedback(const QString& feedbackType);
    // Tracks the tap; the tab then opens the explanation sheet.
    void onWhyThisVerseTapped() const;

    // The first message of the conversation the explanation sheet's button starts.
    static QString discussMessage(const BibleVerse& verse);
    // The verse as the top bar writes it: “text” — reference, in straight quotes.
    static QString quoted(const BibleVerse& verse);

    // For the gallery and tests: shows verse as if the backend had sent it.
    void setVerse(const BibleVerse& verse);

signals:
    void changed();

private:
    std::function<void(QString, qint64)> m_showSnackBar;
    BibleVerse m_verse;
    bool m_isVersePersonalized = false;
};
