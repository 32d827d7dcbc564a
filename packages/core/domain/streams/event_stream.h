#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

// What a listener holds on a stream: cancelling stops the delivery at once and tells the producer
// to stop. An empty subscription does nothing.
class StreamSubscription {
public:
    struct State {
        virtual ~State() = default;
        // Listening: nothing has ended the stream and nobody has cancelled it.
        bool active = true;
        // What the producer does when the listener cancels; dropped once the stream has ended.
        std::function<void()> onCancel;
        // Lets go of the listener's handlers.
        virtual void dropHandlers() { }
    };

    StreamSubscription() = default;
    explicit StreamSubscription(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    bool isActive() const { return m_state && m_state->active; }
    // Safe at any time, also from inside a listener callback and after the end.
    void cancel()
    {
        if (!isActive())
            return;
        m_state->active = false;
        m_state->dropHandlers();
        if (std::function<void()> onCancel = std::exchange(m_state->onCancel, {}))
            onCancel();
    }

private:
    std::shared_ptr<State> m_state;
};

// A single-subscription stream of events, the way the chat module's layers hand a streamed reply
// upwards. Nothing runs until listen(): the producer starts then. The listener hears any number of
// events and then exactly one end, done or an error (an error ends the stream too), unless it
// cancels first; after that it hears nothing more.
template <class T> class EventStream {
public:
    using DataHandler = std::function<void(const T&)>;
    using ErrorHandler = std::function<void(const QString& error)>;
    using DoneHandler = std::function<void()>;

    // The producer's end of a listened stream. Calls after the end, or after the listener
    // cancelled, are ignored; isActive() tells the producer whether to go on.
    class Sink : public StreamSubscription::State {
    public:
        bool isActive() const { return active; }
        void add(const T& event)
        {
            if (!active || !m_onData)
                return;
            // A copy: the listener may cancel, which lets go of its handlers, while it runs.
            const DataHandler onData = m_onData;
            onData(event);
        }
        void addError(const QString& error)
        {
            if (!active)
                return;
            const ErrorHandler onError = end().second;
            if (onError)
                onError(error);
        }
        void close()
        {
            if (!active)
                return;
            const DoneHandler onDone = end().first;
            if (onDone)
                onDone();
        }
        // Replaces what a cancel runs; ignored once the stream has ended.
        void setOnCancel(std::function<void()> onCancel)
        {
            if (active)
                this->onCancel = std::move(onCancel);
        }

    private:
        friend class EventStream;

        // Marks the end and gives the end handlers; the listener's handlers are let go, so that
        // what they hold is freed.
        std::pair<DoneHandler, ErrorHandler> end()
        {
            active = false;
            onCancel = {};
            m_onData = {};
            return { std::exchange(m_onDone, {}), std::exchange(m_onError, {}) };
        }
        void dropHandlers() override
        {
            m_onData = {};
            m_onError = {};
            m_onDone = {};
        }

        DataHandler m_onData;
        ErrorHandler m_onError;
        DoneHandler m_onDone;
    };
    using Producer = std::function<void(const std::shared_ptr<Sink>& sink)>;

    EventStream() = default;
    explicit EventStream(Producer producer)
        : m_producer(std::move(producer))
    {
    }

    // A stream of events that are at hand, delivered from the event loop one after the other,
    // then done.
    static EventStream fromEvents(QList<T> events)
    {
        return EventStream([events = std::move(events)](const std::shared_ptr<Sink>& sink) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [sink, events] {
                    for (const T& event : events)
                        sink->add(event);
                    sink->close();
                },
                Qt::QueuedConnection);
        });
    }

    // Starts the producer; a stream is listened to once (a second listen gets an ended
    // subscription and nothing else).
    StreamSubscription listen(DataHandler onData, ErrorHandler onError = {}, DoneHandler onDone = {})
    {
        auto sink = std::make_shared<Sink>();
        Producer producer = std::exchange(m_producer, {});
        if (!producer) {
            sink->active = false;
            return StreamSubscription(sink);
        }
        sink->m_onData = std::move(onData);
        sink->m_onError = std::move(onError);
        sink->m_onDone = std::move(onDone);
        producer(sink);
        return StreamSubscription(sink);
    }

private:
    Producer m_producer;
};
