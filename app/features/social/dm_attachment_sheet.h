#pragma once

#include "app/features/social/media/dm_media_style.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

// The sheet the conversation's attachment button opens: "Send Attachment" with "Choose File" and
// "Camera", each a coloured circle over its label.
class DmAttachmentSheet : public QWidget {
    Q_OBJECT
public:
    enum class Choice { gallery, camera };

    explicit DmAttachmentSheet(QWidget* parent = nullptr);

    // Shows the sheet over context's navigator; none when it is dismissed.
    static QCoro::Task<std::optional<Choice>> show(QWidget* context);

    QRect optionRect(Choice choice) const;
    void choose(Choice choice);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DmMediaStyle m_style;
};
