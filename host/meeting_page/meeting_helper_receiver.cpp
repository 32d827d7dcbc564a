/*
 * Assembles one message per call from whatever the device has ready, header first and then body.
 * Progress stays in the members, so a call that runs out of data returns nothing and the next one
 * resumes at the same byte.
 */
#include "host/meeting_page/meeting_helper_receiver.h"

#include <QIODevice>

std::optional<MeetingHelperReceiver::Message> MeetingHelperReceiver::next(QIODevice& device)
{
    using namespace MeetingHelperChannel;
    while (!m_failed) {
        if (m_headerRead < kMessageHeaderBytes) {
            const qint64 read = device.read(m_header + m_headerRead, kMessageHeaderBytes - m_headerRead);
            if (read <= 0)
                return std::nullopt;
            m_headerRead += read;
            if (m_headerRead < kMessageHeaderBytes)
                continue;
            const quint32 size = qFromBigEndian<quint32>(m_header + 1);
            // Tested before the buffer is allocated, so an announced length cannot claim more
            // memory than the largest frame needs.
            if (size > kMaxMessageBytes) {
                m_failed = true;
                return std::nullopt;
            }
            m_bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
            m_bytesRead = 0;
        }
        // An empty body skips the read, which would return 0 and look like missing data.
        if (m_bytesRead < m_bytes.size()) {
            const qint64 read = device.read(m_bytes.data() + m_bytesRead, m_bytes.size() - m_bytesRead);
            if (read <= 0)
                return std::nullopt;
            m_bytesRead += read;
            if (m_bytesRead < m_bytes.size())
                continue;
        }
        m_headerRead = 0;
        m_bytesRead = 0;
        return Message { Kind(quint8(m_header[0])), std::exchange(m_bytes, QByteArray()) };
    }
    return std::nullopt;
}
