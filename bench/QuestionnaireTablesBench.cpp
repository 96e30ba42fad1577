// What a questionnaire's table message costs the server while its clients have not read it: the
// set of a payment questionnaire is the session's "clients" table, one row per client of the
// session, and in a large session the questionnaires start one after another, each for the two
// clients that have just finished, with a few cells of the table changed in between (the two
// clients' treatment, state and progress). Per questionnaire:
//   Copies    the set as each client's message held it before it was written: a copy of the
//             table for every client but the last, which takes the set;
//   Pieces    the message as the server sent it before: the set merged, the record written
//             once and kept in pieces that the records before it share where the bytes are
//             the same (CChunkedRecord);
//   Kept      the message as the server sends it: the same bytes, the "clients" table not
//             merged but stored from its stored form kept since the last record, whose blocks
//             are pieces of their own (CMergedTablesRecords).
// Each case keeps the messages of the last kHeld questionnaires, as clients that read slowly
// keep theirs waiting, and reports the heap that one client's message holds on average
// ("held_kB_per_client", from the allocator's count of bytes in use) and the time per
// questionnaire (the set made, the message made).
//
//   QuestionnaireTablesBench [--benchmark_filter=...]

#include "app/SrvrApp.h"
#include "process/ProcessState.h"
#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "platform/EventLoop.h"
#include "protocol/GESocket.h"
#include "protocol/MergedTablesRecord.h"
#include "protocol/TableMessages.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr size_t kHeld = 200;  // questionnaires whose messages wait at once

enum Form { kCopies, kPieces, kKept };

void BM_QuestionnaireTables(benchmark::State& state, Form form)
{
    const int rows = int(state.range(0));
    CTempDir dir;
    CPlainEventLoop loop;
    CSrvrApp app(dir.Path(), &loop);
    app.GetSession().CreateSessionTables();
    CMultiVarTable& session = app.GetSession().GetSessionTables();
    CVarTable& clients = *session.FindTable(g_tableClients);
    // The launcher's own columns beside the session's.
    clients.AddVariable("Progress", CValueReal(0));
    clients.AddVariable("InstanceID", CValueReal(0));
    for (int i = 0; i < rows; ++i) {
        session.AddRecord(g_tableClients);
        clients.SetValueByName(g_varClientNumber, i, CValueReal(i + 1));
        clients.SetValueByName(g_varStateString, i, CValueString("*** Response ***"));
        clients.SetValueByName("Progress", i, CValueReal(4));
    }
    // The set's structure: the "clients" table as the questionnaire checked it.
    CMultiVarTable structure;
    structure.AddTable(g_tableClients);
    structure.FindTable(g_tableClients)->AddVariablesFrom(clients);

    CChunkPool pool;
    CMergedTablesRecords kept;
    using CMessages = std::vector<std::unique_ptr<CGEMS_PGX_DBReplace>>;
    std::deque<std::variant<CMessages, std::shared_ptr<const CChunkedRecord>>> held;
    const size_t before = mallinfo2().uordblks;
    size_t heldBytes = 0;
    int questionnaire = 0;
    for (auto _ : state) {
        // Two clients have finished their ultimatum game and start the payment questionnaire.
        for (int c = 0; c < 2; ++c) {
            const int row = (2 * questionnaire + c) % rows;
            clients.SetValueByName(g_varTreatmentNumber, row, CValueReal(9000 + questionnaire));
            clients.SetValueByName(g_varStateString, row, CValueString("Address"));
            clients.SetValueByName("Progress", row, CValueReal(6));
            clients.SetValueByName("InstanceID", row, CValueReal(9000 + questionnaire));
        }
        if (form == kKept) {
            held.emplace_back(kept.Make(9000 + questionnaire, 0, 0, structure, session, pool));
        } else {
            auto set = std::make_unique<CMultiVarTable>();
            set->MergeTables(structure, session);
            if (form == kCopies) {
                CMessages messages;
                messages.push_back(
                    std::make_unique<CGEMS_PGX_DBReplace>(9000 + questionnaire, 0, *set));
                messages.push_back(
                    std::make_unique<CGEMS_PGX_DBReplace>(9000 + questionnaire, 0, std::move(set)));
                held.emplace_back(std::move(messages));
            } else {
                const CGEMS_PGX_DBReplace message(9000 + questionnaire, 0, std::move(set));
                held.emplace_back(
                    std::make_shared<const CChunkedRecord>(CPreparedRecord(message), pool));
            }
        }
        if (held.size() == kHeld)
            heldBytes = std::max(heldBytes, size_t(mallinfo2().uordblks) - before);
        if (held.size() > kHeld)
            held.pop_front();
        ++questionnaire;
    }
    state.counters["held_kB_per_client"] = double(heldBytes) / 1024 / (2 * kHeld);
    state.counters["per_questionnaire"] = benchmark::Counter(
        double(questionnaire), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_QuestionnaireTables, Copies, kCopies)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuestionnaireTables, Pieces, kPieces)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuestionnaireTables, Kept, kKept)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    RegisterAllClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
