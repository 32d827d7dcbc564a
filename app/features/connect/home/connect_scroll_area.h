#pragma once

class QScrollArea;
class QWidget;

// A scroll area for the Connect tab's dark sheets and pickers: no frame, no ground of its own,
// a thin faint bar, never scrolling sideways.
QScrollArea* makeConnectScrollArea(QWidget* parent);
