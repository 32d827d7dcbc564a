#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

// The logic of the response pace setting: loads the level from the backend when the screen opens,
// saves a new level at once, mirrors it in the preferences store. The screen draws level(),
// isSaving() and saveFailed(), and redraws on changed().
class ResponsePaceSettingsState : public QObject {
    Q_OBJECT
public:
    explicit ResponsePaceSettingsState(QObject* parent = nullptr);

    // The backend's level when it is one of the four, stored locally; otherwise (no answer, an
    // error, another value) the stored level is kept and shown.
    QCoro::Task<> load();
    // The slider moved to sliderValue: the nearest level, clamped, is shown at once and sent. Only
    // a save the backend accepted is stored locally; any other ends as failed.
    QCoro::Task<> save(double sliderValue);

    int level() const { return m_paceLevel; }
    bool isSaving() const { return m_isSaving; }
    bool saveFailed() const { return m_saveFailed; }

signals:
    void changed();

private:
    static int storedLevel();

    int m_paceLevel;
    bool m_isSaving = false;
    bool m_saveFailed = false;
    QString m_authToken;
};
