#pragma once

#include "app/features/connect/rooms/rooms_style.h"

#include <QWidget>

class AnimationController;
class FadeSwitcher;
class GlyphButton;
class QAbstractButton;
class QLineEdit;
class QListView;
class RoomBrowserController;
class RoomListModel;

// "Join Group": searches public group rooms by name and joins one, which opens the group video
// room; leads to creating a group too. Dark in either palette.
class RoomBrowserScreen : public QWidget {
    Q_OBJECT
public:
    explicit RoomBrowserScreen(QWidget* parent = nullptr);

    RoomBrowserController* controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_field; }
    GlyphButton* clearButton() const { return m_clear; }
    QAbstractButton* createPill() const { return m_createPill; }
    QAbstractButton* noResultsCreateButton() const { return m_noResultsCreate; }
    QListView* list() const { return m_list; }
    RoomListModel* model() const { return m_model; }
    // The page the content area shows, by its object name: "initial", "noResults", "results" or
    // "nothing".
    QString contentShown() const;
    bool isSearchSpinnerShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void openCreateGroup();
    void joinAt(const QModelIndex& index);
    void openRoom(const QString& roomId, const QString& token);
    void showSnackBar(const QString& message);
    void showPermissionsDialog();
    QWidget* makeInitialPage();
    QWidget* makeNoResultsPage();

    RoomsStyle m_style;
    RoomBrowserController* m_controller;
    RoomListModel* m_model;
    QLineEdit* m_field;
    GlyphButton* m_lead;
    AnimationController* m_leadFade;
    QWidget* m_spinner;
    GlyphButton* m_clear;
    QAbstractButton* m_createPill;
    QAbstractButton* m_noResultsCreate = nullptr;
    FadeSwitcher* m_content;
    QWidget* m_initial;
    QWidget* m_noResults;
    QListView* m_list;
    QWidget* m_nothing;
};
