#pragma once

#include "packages/design_system/foundation/text_style.h"

#include <QTextBrowser>

// Markdown from the backend, shown read-only in a text style: headings larger and bolder, strong
// text semi-bold, emphasis in italics. It loads no resource (no remote image) and follows no
// link. Its height follows the laid-out text unless the owner caps it.
class SafeMarkdownView : public QTextBrowser {
    Q_OBJECT
public:
    SafeMarkdownView(const TextStyle& style, QWidget* parent = nullptr);

    void setMarkdownText(const QString& markdown);
    // The height the whole text needs at the current width.
    int contentHeight() const;
    // The text as shown, without markup.
    QString plainText() const { return toPlainText(); }

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void contentHeightChanged();

private:
    void applyStyle();

    TextStyle m_style;
};
