#pragma once

#include "app/features/social/friends/friends_style.h"
#include "app/models/friend_info.h"
#include "app/models/friend_request.h"
#include "app/utils/wire_json.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QWidget>

#include <functional>

class QLabel;

// A row of the friends screen that reacts to a tap (when it has something to do).
class FriendsRow : public QWidget {
    Q_OBJECT
public:
    explicit FriendsRow(std::function<void()> onTap = {}, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
};

// The pieces of the friends screen's lists, built from the screen's style.
namespace FriendRows {

struct ReceivedActions {
    std::function<void()> report;
    std::function<void()> decline;
    std::function<void()> accept;
};

QLabel* label(const TextStyle& style, const QString& text, QWidget* parent);
QLabel* heading(const FriendsStyle& style, const QString& text, QWidget* parent);
QWidget* statusChip(const FriendsStyle& style, FriendRequestStatus status, QWidget* parent);
// A friend in a glass card: tap for the profile, the chat icon for a conversation.
QWidget* friendTile(const FriendsStyle& style, const FriendInfo& friendInfo, std::function<void()> onTap,
    std::function<void()> onChat, QWidget* parent);
QWidget* receivedRow(const FriendsStyle& style, const FriendRequest& request, bool blocked, bool isNew,
    ReceivedActions actions, QWidget* parent);
// onCancel: the row and its "Cancel" button, for a pending request only.
QWidget* sentRow(
    const FriendsStyle& style, const FriendRequest& request, std::function<void()> onCancel, QWidget* parent);
QWidget* searchResultRow(const FriendsStyle& style, const Json& result, std::function<void()> onTap, QWidget* parent);
// An icon over one or two lines of text, centred. A title that may hold a run longer than a line
// (a handle typed by the user) is wrapped anywhere in it.
enum class TitleWrap { words, anywhere };
QWidget* emptyState(const FriendsStyle& style, MaterialIcon icon, const QString& title, const QString& subtitle,
    QWidget* parent, TitleWrap wrap = TitleWrap::words);

// "First Last" trimmed, else the handle.
QString resultDisplayName(const Json& result);
QString resultText(const Json& result, const char* key);

} // namespace FriendRows
