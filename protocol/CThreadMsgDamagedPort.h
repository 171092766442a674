#pragma once
// The watchdog of a hanging port open. Opening a port can block inside the driver (a damaged
// USB-serial adapter, a redirector that does not answer), and the thread that blocks is the GUI
// thread. Before each test open the driver reports the port here; when the open has not come
// back within the report delay, this thread writes a command file with the message into the
// temporary folder and shows it through a viewer process of its own. The cancel after the open
// removes the file.
//
// Report and cancel come from the GUI thread; the watchdog thread only waits on its condition.
// The file is written and removed under one lock, so a cancel that meets a report in progress
// never leaves the file behind.

#include "CString.h"
#include "WinTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct DamagedPortSettings
{
    CString tempFolder; // empty: TMPDIR, else /tmp
    CString appTitle;   // the command file's name without ".cmd"; empty: the application title
    // Shows the command file (a separate process); empty: the message viewer in a terminal.
    std::function<bool(const CString& path)> launch;
    unsigned reportDelayMs = 3000;
};

class CThreadMsgDamagedPort
{
public:
    explicit CThreadMsgDamagedPort(DamagedPortSettings settings = {});
    ~CThreadMsgDamagedPort();
    CThreadMsgDamagedPort(const CThreadMsgDamagedPort&) = delete;
    CThreadMsgDamagedPort& operator=(const CThreadMsgDamagedPort&) = delete;

    bool Start();
    // The thread runs and takes reports.
    bool IsWindowCreated() const { return m_bWndCreated.load() != 0; }
    // One check of the driver's bounded wait for the thread.
    static void PauseForReady();
    void ReportDamagedPort(const CString& portName, int languageOffset);
    void CancelDamagedPort();
    // Ends the thread; a pending report is dropped and its file removed.
    int ExitInstance();

    const CString& FilePath() const { return m_strFilePath; }
    int LanguageOffset() const { return m_iLanguageOffset; }

    // The command file's content: its lines end in CR LF, the port name appears once, between
    // "{ " and " }", and cannot start a line or a command of its own.
    static CString BuildCommandFile(const CString& portName, int languageOffset);
    // What the viewer shows of a command file: the text after each "echo ", an empty line for
    // each "echo:"; "pause" ends it. Other lines are not shown.
    static CString ViewerText(const CString& commandFile);
    // The default way of showing the file: the viewer program in a terminal emulator when one
    // is installed, else the viewer alone. No shell is involved.
    static bool LaunchViewer(const CString& path);

private:
    void Run();
    void ShowMessageFile(const CString& portName, int languageOffset, uint64_t generation);
    void RemoveFile();

    DamagedPortSettings m_settings;
    CString m_strFilePath;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bArmed = false;
    bool m_bQuit = false;
    uint64_t m_uGeneration = 0; // every report and cancel
    std::chrono::steady_clock::time_point m_due;
    std::atomic<BYTE> m_bWndCreated{0};
    int m_iLanguageOffset = 0;
    CString m_strPortName;
    // Held while the file is written and shown, and while it is removed.
    std::mutex m_fileMutex;
};
