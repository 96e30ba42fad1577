#pragma once
// The money of a running treatment: each subject's "TotalProfit" from period to period,
// bankruptcy with its questions, and the payment columns of the game's clients in "clients".
//
// Totals: 0 in a practice period; in an actual period the total of the last period ("OLDsubjects")
// plus "Profit", plus startendowment in the first actual period. Bankrupt: the total plus the
// money the client has beside it (in the treatment's money) is below 0; such a client is asked
// (states 5 and 8), moved on (show-up fee invested without a question) or held (states 7, 9 and
// 10) until its bankruptcy ends in the last state.
//
// It belongs to one game and writes that game's tables.
//
// Everything runs on the user-interface thread.

class CGame;
class CPlayer;

class CGameMoney {
public:
    explicit CGameMoney(CGame& game) : m_game(game) {}
    CGameMoney(const CGameMoney&) = delete;
    CGameMoney& operator=(const CGameMoney&) = delete;

    // "TotalProfit" of the client's subject (only for a client of this game) in the period. Its
    // change is recorded when it differs from the last period's total or from what the cell
    // held.
    void UpdateTotalProfit(CPlayer& player, int periodIndex);
    void UpdateTotalProfitOfAll(int periodIndex);
    // True when the client is bankrupt; it is then asked, moved on or held.
    bool CheckBankruptcy(CPlayer& player);
    // The client to the last state; with goOn the session sets its money back to 0.
    void EndBankruptcy(CPlayer& player, bool goOn);
    // "ShowUpFeeInvested" = 1 in the client's "clients" record (a recorded change).
    void SetShowUpFeeInvested(CPlayer& player);
    // "MoneyEarned" and "MoneyToPay" of the game's clients in "clients".
    void ComputePayment();

private:
    CGame& m_game;
};
