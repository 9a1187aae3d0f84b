#pragma once
// What each connected player has made this server do, held against one
// table of budgets, so that an honest player never waits on a hostile one:
// the script calls it had run and passed on, the clones its
// Network.Instantiate made and how fast, the calls it had buffered for later
// players and their bytes, the view-ID batches it asked for beyond its
// first, and (through the line throttle) the lines its messages caused. A
// rate refills by the second up to its burst; a count is what the player
// holds at once and comes back as what it holds goes. Everything is given
// back when the player leaves, but its clones, which the scripts may keep:
// they join the departed players' clones, of which only so many stay.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/network/PeerLogThrottle.h"

class PeerLedger
{
public:
    enum Work : uint8_t
    {
        // Script RPCs run here and passed on (to all, or to one player).
        kScriptCall,
        // Network.Instantiate calls that got as far as the budgets.
        kCloneMade,
        // Clones alive at once.
        kClone,
        // Calls buffered for later players, and their bytes.
        kBufferedCall,
        kBufferedByte,
        // View-ID batches asked for beyond the first ones.
        kViewIDBatch,
        kWorkKinds
    };
    struct Budget
    {
        const char* what;
        // Above 0: a rate a second, with a burst of most; 0: at most most
        // held at once.
        double perSecond;
        double most;
    };
    static const Budget& BudgetOf(Work work);

    // A connection (its IPv4 address and port) is a player from its join to
    // its leave.
    static uint64_t ConnectionKey(uint32_t address, uint16_t port) { return PeerLogThrottle::ConnectionKey(address, port); }
    void Join(uint64_t connection, int32_t player, double now);
    // Whether the work fits the player's budget; it is charged when it
    // does. A connection that is no player is charged nothing (nothing is
    // run or kept for it).
    bool Charge(uint64_t connection, Work work, double amount, double now);
    // A count given back (a buffered call removed, say), by player.
    void GiveBack(int32_t player, Work work, double amount);
    // What the player holds of a count.
    double Held(uint64_t connection, Work work) const;

    // A clone the player's call made.
    void AddClone(uint64_t connection, InstanceID root);
    // Clones alive that the player's calls made, and those all players
    // (departed ones included) made; the dead are forgotten.
    size_t CountClones(uint64_t connection);
    size_t CountAllClones();
    // The player left: its account goes, its clones join the departed ones.
    // The oldest departed clones beyond kMaxDepartedClones are handed back
    // for the caller to destroy.
    std::vector<InstanceID> Leave(uint64_t connection);
    // The session ended: every account and departed clone is forgotten
    // (the lines' throttle keeps what it knows).
    void Clear();
    size_t GetAccountCount() const { return m_Accounts.size(); }

    // The budgets (BudgetOf gives them by kind).
    static constexpr double kScriptCallsPerSecond = 10.0;
    static constexpr double kScriptCallBurst = 10.0;
    static constexpr double kClonesMadePerSecond = 32.0;
    static constexpr size_t kMaxClones = 256;
    static constexpr size_t kMaxBufferedCalls = 1024;
    static constexpr size_t kMaxBufferedBytes = 256 * 1024;
    static constexpr size_t kMaxViewIDBatches = 64;
    // Departed players' clones that stay: a reconnect loop, from however
    // many source addresses, cannot pile clones up, and what one address's
    // players left counts against nobody who comes later.
    static constexpr size_t kMaxDepartedClones = kMaxClones;

    // The lines a peer's messages cause (the last kind of work).
    PeerLogThrottle& Lines() { return m_Lines; }
    const PeerLogThrottle& Lines() const { return m_Lines; }

private:
    struct Account
    {
        int32_t player = -1;
        double last = 0.0;
        double tokens[kWorkKinds] = {};
        double held[kWorkKinds] = {};
        std::vector<InstanceID> clones;
    };
    Account* Find(uint64_t connection);
    const Account* Find(uint64_t connection) const;
    template<class List>
    static void PruneDead(List& clones);

    std::unordered_map<uint64_t, Account> m_Accounts;
    std::deque<InstanceID> m_Departed;
    PeerLogThrottle m_Lines;
};
