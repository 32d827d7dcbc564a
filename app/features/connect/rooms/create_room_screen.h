#pragma once

#include "app/features/connect/rooms/rooms_style.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class CreateRoomController;
class CreateRoomCreatedView;
class CreateRoomForm;
class FadeSwitcher;

// "Create Group": names a public group room for a church or another community, creates it, and
// then shows its invite code and link to copy and share. "Done" closes the screen with the
// room's id; the back arrow closes it with nothing.
class CreateRoomScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kViewFadeMs = 400;

    explicit CreateRoomScreen(QWidget* parent = nullptr);

    CreateRoomController* controller() const { return m_controller; }
    CreateRoomForm* form() const { return m_form; }
    CreateRoomCreatedView* createdView() const { return m_created; }
    bool isCreatedShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    QString groupName() const;
    void copyCode();
    void copyLink();
    QCoro::Task<> share();
    QCoro::Task<> launchSetup();
    void showSnackBar(const QString& message);
    void close(const QVariant& result);

    RoomsStyle m_style;
    CreateRoomController* m_controller;
    FadeSwitcher* m_body;
    CreateRoomForm* m_form;
    CreateRoomCreatedView* m_created;
};
