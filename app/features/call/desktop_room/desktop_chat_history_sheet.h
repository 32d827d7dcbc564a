#pragma once

#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/in_call_sheet.h"

#include <QList>

class QLabel;

// The desktop room's chat history: a dark sheet that opens at 60 % of the height (drag 30 to
// 85 %) with every record of the chat as it was when the sheet opened, own records on the right
// in the accent colour, the partner's on the left; "No messages yet" when there are none.
class DesktopChatHistorySheet : public InCallSheet {
    Q_OBJECT
public:
    DesktopChatHistorySheet(QList<ChatFeature::Record> records, QString localName, QWidget* parent = nullptr);

    const QList<ChatFeature::Record>& records() const { return m_records; }
    bool showsEmptyText() const { return m_records.isEmpty(); }
    // The bubbles in order, each with whether it is drawn as the user's own.
    QList<QPair<QWidget*, bool>> bubbles() const { return m_bubbles; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<ChatFeature::Record> m_records;
    QList<QPair<QWidget*, bool>> m_bubbles;
};
