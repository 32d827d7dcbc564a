#pragma once

#include "app/features/chat/chat_home_style.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QVBoxLayout;

// The chat's bottom sheets: a panel in the sheet colour with rounded top corners and a grab
// handle, holding a column of content. show() runs it over the navigator until it closes.
class ChatSheetFrame : public QWidget {
    Q_OBJECT
public:
    explicit ChatSheetFrame(QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    const ChatHomeStyle& style() const { return m_style; }
    // Closes the sheet this widget sits in, with result.
    static void close(QWidget* inside, QVariant result = {});
    // Shows sheet over context's navigator and completes with the value it was closed with.
    static QCoro::Task<QVariant> show(QWidget* context, ChatSheetFrame* sheet, const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Escape closes the sheet.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ChatHomeStyle m_style;
    QVBoxLayout* m_column;
};
