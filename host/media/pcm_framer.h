#pragma once

#include <QByteArray>
#include <QList>

// Cuts a stream of native-endian 16-bit samples, arriving in pieces of any size, into frames of a
// fixed number of samples. What does not fill a frame yet waits for the next piece.
class PcmFramer {
public:
    explicit PcmFramer(int frameLength);

    int frameLength() const { return m_frameLength; }
    // The frames completed by bytes, oldest first.
    QList<QList<qint16>> push(const QByteArray& bytes);
    void reset() { m_pending.clear(); }

private:
    int m_frameLength;
    QByteArray m_pending;
};
