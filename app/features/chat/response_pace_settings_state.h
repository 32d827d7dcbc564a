#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

// The logic of the response pace setting: loads the level from the backend when the screen opens,
// saves a new level at once, mirrors it in the preferences store. The screen draws level(),
// isSaving() and saveFailed(), and redraws on changed().
class ResponsePaceSettingsState : public QObject {
    Q_OBJECT
public:
    explicit ResponsePaceSettingsState(QObject* parent = nullptr);

    // Shows the backend's level when it is one of the four, else the default (no answer, an
    // error, another value), and stores the level shown locally. Only when that fails midway is
    // the stored level shown (the default when it is none of the four).
    QCoro::Task<> load();
    // The slider moved to sliderValue: the nearest level, clamped, is shown at once and sent.
    // Saves go one after the other, and a level chosen while one is on its way is sent after it,
    // so the level chosen last is the one the backend keeps. Only a save the backend accepted is
    // stored locally; when the last one is refused, the level goes back to the one the backend
    // holds and the failure shows until the next move.
    QCoro::Task<> save(double sliderValue);

    int level() const { return m_paceLevel; }
    // While any save runs.
    bool isSaving() const { return m_isSaving; }
    bool saveFailed() const { return m_saveFailed; }
    // "Couldn't save that pace. It stays at Balanced." while saveFailed().
    QString failureText() const;

signals:
    void changed();

private:
    static int storedLevel();

    int m_paceLevel;
    // The level the backend holds, as far as this screen knows.
    int m_savedLevel;
    // The level the latest move asks for.
    std::shared_ptr<int> m_wantedLevel;
    bool m_isSaving = false;
    bool m_saveFailed = false;
    // The slider has moved since the screen opened.
    bool m_moved = false;
    QString m_authToken;
};
