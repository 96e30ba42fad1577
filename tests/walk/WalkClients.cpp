// Subjects for trying the server by hand: connects scripted subjects (tests/app/LauncherSubject.h)
// to a running server over loopback and lets them play whatever they are given, each answer a
// pause after the question, so that a person can watch the server's windows follow the session.
// It ends when every subject is finished (the payment questionnaire's last screen) or when
// nothing has come for the given silence.
//
//   vx_walk_clients <port> [clients = 2] [pause ms = 1500] [silence s = 30]

#include "app/LauncherSubject.h"
#include "protocol/TestClient.h"

#include "calc/lang/CalcClasses.h"
#include "core/CoreClasses.h"
#include "core/SystemHelpers.h"
#include "protocol/ProtocolClasses.h"
#include "session/registry/SessionClasses.h"
#include "treatment/storage/TreatmentClasses.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <port> [clients] [pause ms] [silence s]\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 2;
    const auto pause = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 1500);
    const auto silence = std::chrono::seconds(argc > 4 ? std::atoi(argv[4]) : 30);
    if (port <= 0 || port > 65535 || count <= 0)
        return 2;
    RegisterCoreClasses();
    RegisterCalcClasses();
    RegisterTreatmentClasses();
    RegisterProtocolClasses();
    RegisterSessionClasses();

    std::vector<CLauncherSubject> subjects;
    std::vector<std::unique_ptr<CTestClient>> connections;
    for (int i = 0; i < count; ++i) {
        subjects.emplace_back(i);
        connections.push_back(std::make_unique<CTestClient>());
        // The server's own version, as a client of this release sends it.
        CGESMClientInfo hello = subjects.back().Hello();
        GetProgramVersion(hello.m_version);
        if (!connections.back()->Connect(uint16_t(port)) || !connections.back()->Send(hello)) {
            std::fprintf(stderr, "%s: no connection\n", subjects.back().Name().c_str());
            return 1;
        }
        std::printf("%s connected\n", subjects.back().Name().c_str());
    }
    std::fflush(stdout);
    auto heard = std::chrono::steady_clock::now();
    for (bool going = true; going;) {
        going = false;
        for (size_t i = 0; i < subjects.size(); ++i) {
            CTestClient& connection = *connections[i];
            if (subjects[i].IsFinished() || connection.IsEnded() || connection.IsDamaged())
                continue;
            going = true;
            std::unique_ptr<CGameEvent> event = connection.Receive(std::chrono::milliseconds(5));
            if (!event)
                continue;
            heard = std::chrono::steady_clock::now();
            std::unique_ptr<CGameEvent> answer = subjects[i].OnEvent(*event);
            if (!answer)
                continue;
            std::printf("%s answers in \"%s\" (input %d)\n", subjects[i].Name().c_str(),
                        subjects[i].Current().c_str(), subjects[i].Inputs());
            std::fflush(stdout);
            std::this_thread::sleep_for(pause);
            if (!connection.Send(*answer))
                std::fprintf(stderr, "%s: not sent\n", subjects[i].Name().c_str());
        }
        if (std::chrono::steady_clock::now() - heard > silence)
            break;
    }
    for (size_t i = 0; i < subjects.size(); ++i)
        std::printf("%s: %d inputs, %s\n", subjects[i].Name().c_str(), subjects[i].Inputs(),
                    subjects[i].IsFinished() ? "finished" : "not finished");
    return 0;
}
