#pragma once
// The per-client stage clock: one timer entry per player (entry i always belongs to the player
// with client index i), counted down once per clock second by the server's event handler while
// it is active. A timer started with s seconds sends s, s-1, ..., 0, -1 to its client (the value
// is sent before it is decreased), expires at the second that sends -1 when it has a target
// state, and goes on counting below zero while it stays active.
//
// The clock reads "AuctionNoStop" from its stop table (the tables of the treatment that started
// the timers last); while that holds a value above 0 in its first record, the expiry of every
// entry that honours it waits. The stop table belongs to a running treatment: the clock forgets
// it when that treatment ends, so it never reads a table that is gone.
//
// Entries are made when a handler is registered and never removed; they only switch between
// active and inactive. Everything runs on the user-interface thread.

#include <cstdint>
#include <memory>
#include <vector>

class CPlayer;
class CPlayerArray;
class CVarTable;

class CPlayersTimeInfo {
public:
    explicit CPlayersTimeInfo(CPlayer* player) : m_player(player) {}

    CPlayer* m_player;                 // not owned
    int32_t m_active = 0;              // 1 while the timer runs
    int32_t m_honoursAuctionStop = 0;  // 1 when "AuctionNoStop" may hold the expiry
    int32_t m_secondsLeft = 0;         // may go below 0
    int32_t m_targetState = 0;         // 0: none, or the expiry is done
};

class CPlayersClock {
public:
    CPlayersClock() = default;
    CPlayersClock(const CPlayersClock&) = delete;
    CPlayersClock& operator=(const CPlayersClock&) = delete;

    // Run > Stop Clock and Run > Restart Clock.
    void Stop() { m_stopped = 1; }
    void Restart() { m_stopped = 0; }
    bool IsStopped() const { return m_stopped != 0; }

    // The entries grow to one per player; each new entry refers to its player.
    void AddTimeInfos(const CPlayerArray& players);
    int GetSize() const { return int(m_entries.size()); }
    // The entry of the client index, none when there is none.
    CPlayersTimeInfo* GetAt(int clientIndex) const;

    // The table "AuctionNoStop" is read from, and the treatment number it belongs to.
    void SetStopTable(CVarTable* table, int32_t treatmentNumber);
    // Forgets the stop table when it belongs to the treatment.
    void ForgetStopTableOf(int32_t treatmentNumber);
    // True when the stop table holds "AuctionNoStop" above 0 in its first record.
    bool IsAuctionStopped() const;

private:
    int32_t m_stopped = 0;
    CVarTable* m_stopTable = nullptr;  // not owned
    int32_t m_stopTableOwner = -1;
    std::vector<std::unique_ptr<CPlayersTimeInfo>> m_entries;
};
