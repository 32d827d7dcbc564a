#pragma once

#include <QWidget>

// The place of live captions in the call's lower-left column. It shows nothing yet and takes no
// room; switching captions on only adds the column's gaps around it.
class CaptionsOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CaptionsOverlay(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(0, 0); }
};
