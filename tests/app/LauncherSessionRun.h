#pragma once
// The example launcher's session as the tests play it: four (or any number of) scripted
// subjects (LauncherSubject.h) connect to a server process over loopback and play every
// treatment it launches for them, to the payment questionnaire's last screen. Header-only, for
// the tests of every folder that need a real session's files.

#include "LauncherSubject.h"
#include "ServerProcess.h"

#include "protocol/TestClient.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vxtest {

struct CPlayed {
    std::vector<std::string> games;
    int inputs = 0;
    bool finished = false;
    std::string failure;
};

// The subjects, played on one thread (reading the treatments' parameters builds their programs,
// which is done on one thread at a time) until each is shown the questionnaire's last screen
// or nothing comes for a long time. onTurn, when given, runs once in every pass over them.
inline void PlayAll(uint16_t port, std::vector<CPlayed>& played,
                    const std::function<void()>& onTurn = {})
{
    std::vector<CLauncherSubject> subjects;
    std::vector<std::unique_ptr<CTestClient>> connections;
    for (size_t i = 0; i < played.size(); ++i) {
        subjects.emplace_back(int(i));
        connections.push_back(std::make_unique<CTestClient>());
        if (!connections[i]->Connect(port) || !connections[i]->Send(subjects[i].Hello()))
            played[i].failure = "no connection";
    }
    auto heard = std::chrono::steady_clock::now();
    for (bool going = true; going;) {
        going = false;
        if (onTurn)
            onTurn();
        for (size_t i = 0; i < played.size(); ++i) {
            if (subjects[i].IsFinished() || !played[i].failure.empty())
                continue;
            going = true;
            CTestClient& connection = *connections[i];
            std::unique_ptr<CGameEvent> event = connection.Receive(std::chrono::milliseconds(5));
            if (!event) {
                if (connection.IsEnded() || connection.IsDamaged())
                    played[i].failure =
                        connection.IsEnded() ? "connection ended" : "damaged record";
                else if (std::chrono::steady_clock::now() - heard > kPatience)
                    played[i].failure = "nothing more came";
                continue;
            }
            heard = std::chrono::steady_clock::now();
            if (std::unique_ptr<CGameEvent> answer = subjects[i].OnEvent(*event);
                answer && !connection.Send(*answer))
                played[i].failure = "not sent";
        }
    }
    for (size_t i = 0; i < played.size(); ++i) {
        played[i].games = subjects[i].Played();
        played[i].inputs = subjects[i].Inputs();
        played[i].finished = subjects[i].IsFinished();
    }
}

}  // namespace vxtest
