/*
 * Appends incoming bytes to a pending buffer, copies whole frames off its front and keeps the
 * rest, so even a sample split between two pushes comes out intact.
 */
#include "host/media/pcm_framer.h"

#include <algorithm>
#include <cstring>

// A length below 1 becomes 1; with frames of zero bytes the loop in push would never end.
PcmFramer::PcmFramer(int frameLength)
    : m_frameLength(std::max(1, frameLength))
{
}

QList<QList<qint16>> PcmFramer::push(const QByteArray& bytes)
{
    m_pending += bytes;
    const qsizetype frameBytes = qsizetype(m_frameLength) * qsizetype(sizeof(qint16));
    QList<QList<qint16>> frames;
    qsizetype offset = 0;
    while (m_pending.size() - offset >= frameBytes) {
        QList<qint16> frame(m_frameLength);
        std::memcpy(frame.data(), m_pending.constData() + offset, size_t(frameBytes));
        frames.append(std::move(frame));
        offset += frameBytes;
    }
    m_pending.remove(0, offset);
    return frames;
}
