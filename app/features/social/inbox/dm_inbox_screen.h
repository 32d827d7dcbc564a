#pragma once

#include "app/features/social/dm_conversation_controller.h"
#include "app/models/dm_channel.h"

#include <QVariantList>
#include <QWidget>

#include <QCoro/QCoroTask>

class CircularProgressIndicator;
class DMInboxController;
class DmIconButton;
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

    DMInboxController* m_controller;
    DmInboxListModel* m_model;
    QWidget* m_content = nullptr;
    QWidget* m_card = nullptr;
    DmInboxListView* m_list = nullptr;
    CircularProgressIndicator* m_loading = nullptr;
    DmIconButton* m_friendsButton = nullptr;
    // The entry's progress, 0 to 1: the content fades in and rises into place.
    double m_entry = 1.0;
    bool m_entered = false;
    bool m_pulled = false;
};
