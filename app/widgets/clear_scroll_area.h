#pragma once

class QScrollArea;
class QWidget;

// Makes content the vertical, frameless page of scroll, with what lies behind showing through.
// QScrollArea::setWidget turns the content's background filling on, so it is turned off after.
void setClearScrollContent(QScrollArea* scroll, QWidget* content);
