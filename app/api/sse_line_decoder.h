#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Cuts an event stream's body into lines as its bytes arrive: a line ends at LF, CR LF or CR,
// also when the network splits the CR from its LF or a character between its bytes. One
// byte-order mark at the start of the body is dropped. Each line is checked as strict UTF-8
// before it is handed over; malformed bytes, or a line longer than kMaxLineBytes, stop the
// decoder with an error.
class SseLineDecoder {
public:
    // Far above any event of the streams the app reads; a peer that never ends its line would
    // otherwise fill memory.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    // The line's bytes, valid UTF-8, without its line break; valid only during the call.
    using LineHandler = std::function<void(QByteArrayView line)>;

    // Hands every complete line in data to onLine, in order. False, and nothing more decoded
    // ever, when a line is not valid UTF-8 or too long. onLine may stop the decoder (stop()) to drop the rest.
    bool feed(const QByteArray& data, const LineHandler& onLine);
    // The end of the body: an unterminated last line is handed over. False when it, or a
    // character cut off at the end, is not valid UTF-8.
    bool finish(const LineHandler& onLine);
    // Drops everything not yet handed over; later input is ignored.
    void stop() { m_stopped = true; }

    bool failed() const { return m_failed; }
    // The failure was a line over kMaxLineBytes.
    bool lineTooLong() const { return m_lineTooLong; }

private:
    bool emitLine(qsizetype from, qsizetype to, const LineHandler& onLine);
    bool failLineTooLong();

    QByteArray m_pending; // bytes of the unterminated line
    bool m_afterCr = false; // the last byte seen was a CR: an LF right after it belongs to it
    bool m_startSeen = false; // the body's first bytes were checked for a byte-order mark
    bool m_stopped = false;
    bool m_failed = false;
    bool m_lineTooLong = false;
};
