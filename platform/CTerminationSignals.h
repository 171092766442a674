#pragma once
// SIGTERM, SIGHUP and SIGINT (logout, shutdown, a closed terminal, Ctrl+C) as a call on the GUI
// thread: the handlers only write the signal's number into a pipe, and the event loop reads it
// and calls the receiver, which may then end the program as a user's close would.
//
// One object at a time; it restores the signals' previous handling when it goes.

#include <QObject>
#include <functional>

class QSocketNotifier;

class CTerminationSignals : public QObject
{
public:
    explicit CTerminationSignals(std::function<void(int signo)> onSignal);
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // False when the pipe could not be made or another object holds the signals.
    bool IsInstalled() const { return m_installed; }

private:
    void ReadPipe();
    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_installed = false;
};
