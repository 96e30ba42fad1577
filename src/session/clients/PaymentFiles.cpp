// The address file's blocks, the payment file and the combined payment file of the player
// array, written when the subjects have completed the address form of a questionnaire. Fields are
// separated by tabs and every line ends in CR LF (the files are text files).
//
// What a client sent (its name, its address) is cleaned again as it is written, as on receipt:
// a text that reached a player on another way (a restored clients file) cannot break a line or
// a column of these files either.

#include "session/clients/PaymentFiles.h"

#include "calc/tables/MultiVarTable.h"
#include "calc/tables/VarTable.h"
#include "calc/values/Value.h"
#include "core/text/GlobalNames.h"
#include "core/text/NumberText.h"
#include "core/text/Transliteration.h"
#include "platform/Format.h"
#include "platform/StdioFile.h"
#include "protocol/ClientTexts.h"
#include "session/clients/Player.h"
#include "session/clients/SessionCalls.h"

#include <algorithm>
#include <cmath>

namespace {

// How far, relative to the number of steps, an amount may lie from a multiple of the step and
// still count as that multiple.
constexpr double kStepTolerance = 1e-9;

const char kMissingValue[] = "???";

// "%.02f" of the amount, without the sign of a negative zero.
std::string FormatAmount(double amount) { return StrFormat("%.02f", amount + 0.0); }

std::string WithDecimalComma(std::string text)
{
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string NameKey(const CSubjectInfo& info) { return info.lastName + ", " + info.firstName; }

// The player's address and client name as the files show them.
CSubjectInfo CleanAddress(const CPlayer& player)
{
    CSubjectInfo info = player.GetSubjectInfo();
    info.CleanClientTexts();
    return info;
}
std::string CleanName(const CPlayer& player)
{
    std::string name = player.GetClientName();
    CleanClientText(name, EClientText::name);
    return name;
}

// The real value of the variable in the client's record of "clients"; false when there is none.
bool GetClientsValue(const CMultiVarTable& sessionTables, int clientIndex,
                     const std::string& variable, double& value)
{
    const CVarTable* clients = sessionTables.FindTable(g_tableClients);
    if (!clients || clientIndex < 0 || clientIndex >= clients->GetRecordCount())
        return false;
    CValueReal real;
    if (!clients->GetValueByName(variable, clientIndex, real))
        return false;
    value = real.GetValue();
    return true;
}

std::string ExtraHeaders(const std::vector<CPaymentColumn>& columns)
{
    std::string text;
    for (const CPaymentColumn& column : columns)
        text += g_tab + column.title;
    return text;
}

std::string ExtraValues(const CMultiVarTable& sessionTables, int clientIndex,
                        const std::vector<CPaymentColumn>& columns)
{
    std::string text;
    for (const CPaymentColumn& column : columns) {
        double value = 0.0;
        std::string field = kMissingValue;
        if (GetClientsValue(sessionTables, clientIndex, column.variable, value))
            FormatRealWithStep(field, value, column.step);
        text += g_tab + field;
    }
    return text;
}

std::string EmptyFields(size_t count) { return std::string(count, '\t'); }

}  // namespace

double RoundPaymentUp(double x, double step)
{
    if (step == 0.0)
        return x;
    double steps = x / step;
    const double nearest = std::round(steps);
    if (std::fabs(steps - nearest) <= kStepTolerance * std::max(1.0, std::fabs(steps)))
        steps = nearest;
    if (x >= 0.0)
        return std::ceil(steps) * step;
    return -(std::floor(-steps) * step);
}

double GetPaymentAmount(const CMultiVarTable& sessionTables, int clientIndex)
{
    double earned = 0.0;
    GetClientsValue(sessionTables, clientIndex, g_varMoneyEarned, earned);
    return RoundPaymentUp(earned, kPaymentStep);
}

void CPlayerArray::WriteText(CStdioFile& file, const std::string& addressFileName) const
{
    CSubjectInfo header;
    file.WriteString(g_addressFileMark + g_tab + "Client" + g_tab);
    header.WriteHeader(file);
    file.WriteString(g_newline);
    for (const auto& player : m_players)
        file.WriteString(addressFileName + StrFormat("\t%d\t", player->GetClientIndex() + 1) +
                         CleanAddress(*player).FormatLine() + g_newline);
}

void CPlayerArray::WritePaymentFile(CStdioFile& file, const std::string& paymentFileName,
                                    const std::vector<CPaymentColumn>& extraColumns) const
{
    const CMultiVarTable& tables = RunningSessionTables();
    file.WriteString("Subject\tComputer\tInterested\tName\tProfit\tSignature" +
                     ExtraHeaders(extraColumns) + g_newline);
    double sum = 0.0;
    for (const auto& player : m_players) {
        const int index = player->GetClientIndex();
        const CSubjectInfo info = CleanAddress(*player);
        const double amount = GetPaymentAmount(tables, index);
        sum += amount;
        file.WriteString(StrFormat("%d", index + 1) + g_tab + CleanName(*player) + g_tab +
                         (info.moreExperiments != 0 ? "OK" : "no") + g_tab + NameKey(info) + g_tab +
                         FormatAmount(amount) + g_tab + ExtraValues(tables, index, extraColumns) +
                         g_newline);
    }
    file.WriteString("Experiment \t\t\t" + paymentFileName + g_tab + FormatAmount(sum) + g_tab +
                     EmptyFields(extraColumns.size()) + g_newline);
}

void CPlayerArray::WriteComboPaymentFile(CStdioFile& file, const std::string&,
                                         const std::vector<CPaymentColumn>& extraColumns) const
{
    const CMultiVarTable& tables = RunningSessionTables();
    CSubjectInfo empty;
    empty.WriteHeader(file);
    file.WriteString("\tName\tPayment_DE\tPayment" + ExtraHeaders(extraColumns) + g_newline);
    std::vector<int> order;
    SortByName(order);
    double sum = 0.0;
    for (int index : order) {
        const CSubjectInfo info = CleanAddress(*m_players[size_t(index)]);
        const double paid = GetPaymentAmount(tables, index);
        const std::string amount = FormatAmount(paid);
        sum += paid;
        file.WriteString(info.FormatLine() + g_tab +
                         TransliterateToAscii(info.firstName + " " + info.lastName) + g_tab +
                         WithDecimalComma(amount) + g_tab + amount +
                         ExtraValues(tables, index, extraColumns) + g_newline);
    }
    const std::string emptyAddress = empty.FormatLine();
    file.WriteString(emptyAddress + g_tab + EmptyFields(extraColumns.size()) + g_newline);
    const std::string total = FormatAmount(sum);
    file.WriteString(emptyAddress + "\t\t" + WithDecimalComma(total) + g_tab + total +
                     EmptyFields(extraColumns.size()) + g_newline);
}

void CPlayerArray::SortByName(std::vector<int>& order) const
{
    order.clear();
    for (const auto& player : m_players)
        order.push_back(player->GetClientIndex());
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return NameKey(m_players[size_t(a)]->GetSubjectInfo()) <
               NameKey(m_players[size_t(b)]->GetSubjectInfo());
    });
}
