#pragma once

#include <QWidget>

#include <functional>

// The sheet a long press on a clip opens: "Not Interested" and "Hide This Creator".
class ReelsClipMenu : public QWidget {
    Q_OBJECT
public:
    // picked gets true for hiding the creator, false for not interested.
    ReelsClipMenu(const QString& creatorName, std::function<void(bool hideCreator)> picked, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
