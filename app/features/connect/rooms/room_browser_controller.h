#pragma once

#include "app/models/video_room.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class ClockTimer;

// What the room browser knows and does without its widgets: the 300 ms debounced search of
// public group rooms by name and the checks before a room is joined. An answer for a text that
// is no longer in the field is dropped, so an emptied field stays in its first state.
class RoomBrowserController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSearchDelayMs = 300;

    // What the content area shows, in the order the states are chosen.
    enum class Content { initial, noResults, results, nothing };
    Q_ENUM(Content)

    explicit RoomBrowserController(QObject* parent = nullptr);

    const QList<VideoRoom>& results() const { return m_results; }
    bool isSearching() const { return m_searching; }
    bool hasSearched() const { return m_hasSearched; }
    Content content() const;

    // The card's texts of a room.
    static QString displayName(const VideoRoom& room);
    static QString avatarLetter(const VideoRoom& room);
    // The first character of a name in upper case (a letter outside the basic plane whole), or
    // "?" for an empty name.
    static QString initialOf(const QString& name);
    static QString typeLabel(const QString& roomType);
    // The count followed by " members", one as well ("1 members").
    static QString membersText(const VideoRoom& room);
    // No seat is left: joining says so (the card still offers "Join").
    static bool isFull(const VideoRoom& room);

    // Every change of the field's text.
    void onSearchChanged(const QString& text);
    QCoro::Task<> performSearch(QString query);
    // The room's full check, camera and microphone access, the session; then asks for the room.
    QCoro::Task<> joinRoom(VideoRoom room);

    // Stands with the given rooms as the last search's (previews).
    void showPreview(QList<VideoRoom> rooms, bool searching = false);

signals:
    void changed();
    void snackBar(const QString& message);
    void permissionsRefused();
    // The room screen is to open with the room's id and the session token.
    void roomRequested(const QString& roomId, const QString& token);

private:
    QList<VideoRoom> m_results;
    bool m_searching = false;
    bool m_hasSearched = false;
    QString m_query; // the trimmed text in the field
    ClockTimer* m_timer;
};
