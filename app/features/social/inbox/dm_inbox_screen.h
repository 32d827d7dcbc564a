#pragma once

#include "app/features/social/dm_conversation_controller.h"
#include "app/models/dm_channel.h"

#include <QVariantList>

#include <functional>
#include <QWidget>

#include <QCoro/QCoroTask>

class CircularProgressIndicator;
class DMInboxController;
class DmComposeFlow;
class DmIconButton;
class DmInboxSearchBar;
class QPushButton;
class DmInboxListModel;
class DmInboxListView;
class QLabel;

// The direct-message inbox: the user's conversations, newest first, kept current while it is
// shown, each opening its conversation. Embedded as the shell's messages page under the shell's
// header, or standalone (pushed by the shell's Cmd/Ctrl+F) with a back arrow of its own.
class DMInboxScreen : public QWidget {
    Q_OBJECT
public:
    explicit DMInboxScreen(QVariantList contacts, bool isStandalone = false, QWidget* parent = nullptr);
    ~DMInboxScreen() override;

    // The inbox over these channels, asking the backend nothing: for previews.
    static DMInboxScreen* preview(bool isStandalone, QList<DMChannel> channels, const QString& currentUserId);

    const QVariantList contacts;
    const bool isStandalone;

    DMInboxController* controller() const { return m_controller; }
    DmInboxListModel* model() const { return m_model; }
    DmInboxListView* listView() const { return m_list; }
    // The spinner of the first load.
    CircularProgressIndicator* loadingIndicator() const { return m_loading; }
    DmIconButton* friendsButton() const { return m_friendsButton; }
    DmIconButton* searchButton() const { return m_searchButton; }
    DmIconButton* newMessageButton() const { return m_newButton; }
    QPushButton* filterChip() const { return m_filterChip; }
    DmInboxSearchBar* searchBar() const { return m_searchBar; }
    // Why the conversations shown could not be refreshed; hidden while they are current.
    QLabel* refreshErrorLabel() const { return m_refreshError; }
    DmComposeFlow* compose() const { return m_compose; }
    bool isSearchOpen() const { return m_searchOpen; }

    // Opens or closes the search bar; closing clears the query.
    void toggleSearch();
    QCoro::Task<> showFilterSheet();
    // The sheet of a visible channel row: mute or unmute, delete.
    QCoro::Task<> showChannelMenu(int row);
    // Mutes or unmutes, with a snack bar whose "Undo" toggles it back.
    void toggleMute(const DMChannel& channel);
    QCoro::Task<> confirmDeleteChannel(DMChannel channel);
    QCoro::Task<> openContacts();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    DMInboxScreen(QVariantList contacts, bool isStandalone, bool live);

    QWidget* buildTopBar();
    void render();
    void layoutContent();
    // The card frosts what lies behind it: taken again once the content stands in its place.
    void refreshCardBackdrop();
    void onPull();
    QCoro::Task<> openConversation(DmConversationArgs args);
    void openFriends();
    void showAccentSnackBar(const QString& message, qint64 durationMs, std::function<void()> undo = {});

    DMInboxController* m_controller;
    DmInboxListModel* m_model;
    QWidget* m_content = nullptr;
    QWidget* m_card = nullptr;
    DmInboxListView* m_list = nullptr;
    CircularProgressIndicator* m_loading = nullptr;
    DmIconButton* m_friendsButton = nullptr;
    DmIconButton* m_searchButton = nullptr;
    DmIconButton* m_newButton = nullptr;
    QPushButton* m_filterChip = nullptr;
    DmInboxSearchBar* m_searchBar = nullptr;
    QLabel* m_refreshError = nullptr;
    DmComposeFlow* m_compose = nullptr;
    bool m_searchOpen = false;
    // The entry's progress, 0 to 1: the content fades in and rises into place.
    double m_entry = 1.0;
    bool m_entered = false;
    bool m_pulled = false;
};
