#pragma once

#include <QObject>

class QSocketNotifier;

namespace morvessa {

// Turns the ways the system ends a program (SIGTERM from a logout or `kill`,
// SIGINT, SIGHUP from a closed terminal) into a signal in the event loop, so
// the game can end as its close box does. The handler itself only writes a
// byte to a socket pair; everything else runs where events run, and so
// waits for a spin or a guess that is under way.
class SystemEnd : public QObject {
    Q_OBJECT
public:
    explicit SystemEnd(QObject* parent = nullptr);
    ~SystemEnd() override;
    Q_DISABLE_COPY_MOVE(SystemEnd)

signals:
    void endRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace morvessa
