#pragma once
// A session of the server for the fuzz targets of the session readers. The application runs its
// real start-up in a fresh folder under the scratch directory, on a manual event loop (so
// everything it does happens inside the calls below, on this thread). Its clients "pc1",
// "pc2", ... connect on connections without socket: each says hello, as a client program does,
// and becomes player 0, 1, ... in Ready with a row in "clients". What a client sends is handed
// over as the server's connection hands over what it received (CGEServerSocket::
// TakeReceivedEvent, then the event handler), and everything that follows runs before Receive
// returns. What the server sends to the clients stays queued on their connections; what it
// shows the experimenter is recorded.

#include "core/messages/Message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGame;
class CGameEvent;
class CGOrQHandler;
class CManualEventLoop;
class CSrvrApp;

namespace vxfuzz {

// The treatment of a session's clients: three subjects, two periods; a first stage with an
// input with checkers and a program (negative offers make a subject bankrupt), a contract
// market and list, a chat box and a plot input; a second stage for all.
extern const char* const kSessionTreatment;
// Its questionnaire: a question form (a number, a text, a choice), the address form, a last
// screen.
extern const char* const kSessionQuestionnaire;

class CFuzzSession {
public:
    // The session "240307_1305" (or sessionName) in a new folder of the scratch directory (or
    // in folder, which is kept), with clients connected; IsRunning() tells whether its start-up
    // ran.
    explicit CFuzzSession(int clients, const std::string& sessionName = "240307_1305",
                          const std::string& folder = {});
    ~CFuzzSession();
    CFuzzSession(const CFuzzSession&) = delete;
    CFuzzSession& operator=(const CFuzzSession&) = delete;

    bool IsRunning() const { return m_running; }
    CSrvrApp& App() { return *m_app; }
    const std::string& Folder() const { return m_folder; }
    int GetClientCount() const { return static_cast<int>(m_connections.size()); }

    // Reads the treatment text (or the questionnaire text, beginning with "questionnaires")
    // and starts it with every client; the running copy, or null when it did not start.
    CGOrQHandler* StartTreatment(const std::string& text);
    CGOrQHandler* StartQuestionnaire(const std::string& text);
    // The first running treatment or questionnaire, or null.
    CGOrQHandler* Running() const;

    // What the server does with an event that the client's connection received.
    void Receive(int client, std::unique_ptr<CGameEvent> event);
    // The clock moves on (the stage clocks, the later programs), and what is due runs.
    void AdvanceClock(int64_t milliseconds);
    // Runs whatever waits on the loop.
    void Settle();
    // What the server showed, one message after the other (questions take their first answer).
    std::string Shown() const;

private:
    CRecordingMessageUi m_ui;
    CScopedMessageUi m_scopedUi{m_ui};
    std::unique_ptr<CManualEventLoop> m_loop;
    std::unique_ptr<CSrvrApp> m_app;
    std::vector<uint64_t> m_connections;  // ids of the clients' connections (the matcher owns them)
    std::string m_folder;
    bool m_running = false;
};

// The element id of the first element of the treatment whose description begins with the text
// (a box's or a button's name, a checker's condition); -1 when there is none.
int32_t ElementId(const CGame& treatment, const std::string& description);

// The network records of the events, each after a byte that names its client (0, 1, ...): the
// input of the client-message target after its first byte.
std::string ClientRecords(const std::vector<std::pair<int, const CGameEvent*>>& events);

}  // namespace vxfuzz
