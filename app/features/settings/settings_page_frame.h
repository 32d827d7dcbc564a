#pragma once

class DrawerScaffold;
class QString;
class QWidget;

// The frame of a setting page: the magenta app bar titled title, whose back button leaves the page
// with a light tap and whose options button opens the side menu as the page's end drawer, over
// content scrolling below it. Fills page; the scaffold it returns belongs to page.
DrawerScaffold* settingsPageFrame(QWidget* page, const QString& title, QWidget* content);
