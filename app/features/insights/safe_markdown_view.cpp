/*
 * Shows Markdown as styled text that can be selected but not clicked. setMarkdownText() lets Qt
 * parse the text, then applyStyle() goes over the finished document and replaces the formats the
 * parser chose. Both scroll bars are off, so the owner has to give the view its height, from
 * contentHeight() and the signal that follows the layout.
 */
#include "app/features/insights/safe_markdown_view.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>

SafeMarkdownView::SafeMarkdownView(const TextStyle& style, QWidget* parent)
    : QTextBrowser(parent)
    , m_style(style)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Links are neither followed nor focusable: plain text that can be selected.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_style.color);
    palette.setColor(QPalette::WindowText, m_style.color);
    setPalette(palette);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { emit contentHeightChanged(); });
}

// An invalid value for each request, so an image named in the text is neither read from disk nor
// fetched.
QVariant SafeMarkdownView::loadResource(int, const QUrl&)
{
    return {};
}

void SafeMarkdownView::setMarkdownText(const QString& markdown)
{
    document()->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Has to follow the parsing, which replaces the document's content and formats.
    applyStyle();
}

void SafeMarkdownView::applyStyle()
{
    document()->setDefaultFont(m_style.font());
    QTextCursor cursor(document());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        // Qt wants a percentage here: a height of 1.4 becomes 140, and a style without one gets
        // 100.
        format.setLineHeight(m_style.height > 0 ? m_style.height * 100 : 100, QTextBlockFormat::ProportionalHeight);
        const int level = format.headingLevel();
        cursor.setBlockFormat(format);
        // Every fragment takes the body's family and colour; headings grow, bold stays bold.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat chars = fragment.charFormat();
            // Starts from the body font, so the parser's own family and size, as for code, are
            // dropped; only italics and weight are carried over.
            QFont font = m_style.font();
            font.setItalic(chars.fontItalic());
            if (level > 0) {
                // A body of 10 points gives headings of 14.5, 13 and, from level 3 on, 11.5.
                font.setPointSizeF(m_style.font().pointSizeF() * (level == 1 ? 1.45 : level == 2 ? 1.3 : 1.15));
                font.setWeight(level <= 2 ? QFont::Bold : QFont::DemiBold);
            } else if (chars.fontWeight() > QFont::Normal) {
                font.setWeight(QFont::DemiBold);
            }
            chars.setFont(font);
            chars.setForeground(m_style.color);
            // Takes away the link target and the underline, so a link's words look like the rest.
            chars.setAnchor(false);
            chars.setAnchorHref(QString());
            chars.setFontUnderline(false);
            QTextCursor span(document());
            span.setPosition(fragment.position());
            span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            span.setCharFormat(chars);
        }
    }
}

int SafeMarkdownView::contentHeight() const
{
    // Rounded up so that the last line is not cut: 120.2 becomes 121.
    return static_cast<int>(std::ceil(document()->size().height()));
}
