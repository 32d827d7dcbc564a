#include "app/api/sse_line_decoder.h"

bool SseLineDecoder::failLineTooLong()
{
    m_failed = true;
    m_lineTooLong = true;
    m_stopped = true;
    m_pending.clear();
    return false;
}

bool SseLineDecoder::emitLine(qsizetype from, qsizetype to, const LineHandler& onLine)
{
    if (to - from > kMaxLineBytes)
        return failLineTooLong();
    // Strict UTF-8: a malformed sequence, an overlong form or an encoded surrogate is an error,
    // never a replacement character.
    const QByteArrayView line = QByteArrayView(m_pending).sliced(from, to - from);
    if (!line.isValidUtf8()) {
        m_failed = true;
        m_stopped = true;
        return false;
    }
    onLine(line);
    return true;
}

bool SseLineDecoder::feed(const QByteArray& data, const LineHandler& onLine)
{
    if (m_stopped)
        return !m_failed;
    if (data.isEmpty())
        return true;
    qsizetype begin = m_pending.size();
    m_pending.append(data);
    if (!m_startSeen) {
        // One byte-order mark before the first line is no part of it; it may come in pieces.
        static constexpr QByteArrayView kBom = "\xEF\xBB\xBF";
        if (m_pending.size() < kBom.size() && kBom.startsWith(m_pending))
            return true;
        m_startSeen = true;
        if (m_pending.startsWith(kBom))
            m_pending.remove(0, kBom.size());
        begin = 0;
    }
    qsizetype lineStart = 0;
    // A CR LF split over two reads: the CR ended the line already, the LF ends nothing.
    if (m_afterCr && begin < m_pending.size() && m_pending.at(begin) == '\n') {
        lineStart = begin + 1;
        begin = lineStart;
    }
    m_afterCr = false;
    const char* bytes = m_pending.constData();
    const qsizetype size = m_pending.size();
    for (qsizetype i = begin; i < size && !m_stopped; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        if (!emitLine(lineStart, i, onLine))
            return false;
        if (c == '\r') {
            if (i + 1 < size) {
                if (bytes[i + 1] == '\n')
                    ++i;
            } else {
                m_afterCr = true;
            }
        }
        lineStart = i + 1;
    }
    if (m_stopped) {
        m_pending.clear();
        return !m_failed;
    }
    m_pending.remove(0, lineStart);
    if (m_pending.size() > kMaxLineBytes)
        return failLineTooLong();
    return true;
}

bool SseLineDecoder::finish(const LineHandler& onLine)
{
    if (m_stopped)
        return !m_failed;
    m_stopped = true;
    if (m_pending.isEmpty())
        return true;
    const bool ok = emitLine(0, m_pending.size(), onLine);
    m_pending.clear();
    return ok;
}
