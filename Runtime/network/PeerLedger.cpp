/*
 * Keeps an account per connection and decides whether a player's next piece of work fits its
 * budget. Join opens the account, Charge draws on it, GiveBack returns counts, and Leave closes
 * it. Rates are token buckets refilled lazily from the time the caller passes in, while counts are
 * running totals. Clones are tracked apart as instance IDs, and dead ones are dropped whenever the
 * lists are counted or a player leaves.
 */
#include "Runtime/network/PeerLedger.h"

#include <algorithm>

#include "Runtime/core/object/Object.h"

namespace
{
// One row per kind of work, in the order of PeerLedger::Work.
const PeerLedger::Budget kBudgets[PeerLedger::kWorkKinds] = {
    // A script's call may make the server's scripts work and write lines,
    // and is passed on to every player: an honest game calls for events,
    // not a stream (states carry the stream).
    {"script calls a second", PeerLedger::kScriptCallsPerSecond, PeerLedger::kScriptCallBurst},
    // Cloning runs the prefab's scripts and is passed on to every player;
    // a burst makes a whole budget of clones at once.
    {"Network.Instantiate calls a second", PeerLedger::kClonesMadePerSecond, double(PeerLedger::kMaxClones)},
    {"clones alive", 0.0, double(PeerLedger::kMaxClones)},
    // Every later player is sent all buffered calls.
    {"calls buffered", 0.0, double(PeerLedger::kMaxBufferedCalls)},
    {"bytes of buffered calls", 0.0, double(PeerLedger::kMaxBufferedBytes)},
    // The owners table grows with every batch handed out.
    {"view ID batches asked for", 0.0, double(PeerLedger::kMaxViewIDBatches)},
};
} // namespace

const PeerLedger::Budget& PeerLedger::BudgetOf(Work work)
{
    // An out-of-range kind gets the first row, so the reference is always valid.
    return kBudgets[work < kWorkKinds ? work : 0];
}

PeerLedger::Account* PeerLedger::Find(uint64_t connection)
{
    auto found = m_Accounts.find(connection);
    return found != m_Accounts.end() ? &found->second : nullptr;
}

const PeerLedger::Account* PeerLedger::Find(uint64_t connection) const
{
    auto found = m_Accounts.find(connection);
    return found != m_Accounts.end() ? &found->second : nullptr;
}

void PeerLedger::Join(uint64_t connection, int32_t player, double now)
{
    Account& account = m_Accounts[connection];
    // Joining again under the same key starts from a blank account.
    account = Account();
    account.player = player;
    account.last = now;
    // Buckets start full, so a new player can use its whole burst at once.
    for (int work = 0; work < kWorkKinds; ++work)
        account.tokens[work] = kBudgets[work].most;
}

bool PeerLedger::Charge(uint64_t connection, Work work, double amount, double now)
{
    Account* account = Find(connection);
    // An unknown connection passes here, so a true result does not prove that an account exists.
    if (account == nullptr || work >= kWorkKinds)
        return true;
    const Budget& budget = kBudgets[work];
    if (budget.perSecond > 0.0)
    {
        // A clock that steps back adds no tokens, and last never moves back, so no span is
        // credited twice.
        const double elapsed = std::max(0.0, now - account->last);
        account->last = std::max(account->last, now);
        // All rates share one last time, so all are refilled together; refilling only the charged
        // one would lose the others' elapsed time. With script calls at 10 a second, an empty
        // bucket holds 2.5 tokens after 0.25 s: two calls pass and the third is refused.
        for (int kind = 0; kind < kWorkKinds; ++kind)
            if (kBudgets[kind].perSecond > 0.0)
                account->tokens[kind] = std::min(kBudgets[kind].most, account->tokens[kind] + elapsed * kBudgets[kind].perSecond);
        if (account->tokens[work] < amount)
            return false;
        account->tokens[work] -= amount;
        return true;
    }
    // Reaching the limit exactly is allowed: 1023 buffered calls accept one more, 1024 do not. A
    // refusal leaves the total as it was.
    if (account->held[work] + amount > budget.most)
        return false;
    account->held[work] += amount;
    return true;
}

void PeerLedger::GiveBack(int32_t player, Work work, double amount)
{
    // Accounts are keyed by connection, so finding one by player takes a scan, which stops at the
    // first match.
    for (auto& [connection, account] : m_Accounts)
        if (account.player == player && work < kWorkKinds)
        {
            // Clamped at zero, so returning too much cannot earn extra budget.
            account.held[work] = std::max(0.0, account.held[work] - amount);
            return;
        }
}

double PeerLedger::Held(uint64_t connection, Work work) const
{
    const Account* account = Find(connection);
    return account != nullptr && work < kWorkKinds ? account->held[work] : 0.0;
}

template<class List>
void PeerLedger::PruneDead(List& clones)
{
    // The survivors keep their order, which Leave relies on to evict the oldest first.
    clones.erase(std::remove_if(clones.begin(), clones.end(), [](InstanceID root) { return FindLiveObject(root) == nullptr; }), clones.end());
}

void PeerLedger::AddClone(uint64_t connection, InstanceID root)
{
    if (Account* account = Find(connection))
        account->clones.push_back(root);
}

size_t PeerLedger::CountClones(uint64_t connection)
{
    Account* account = Find(connection);
    if (account == nullptr)
        return 0;
    PruneDead(account->clones);
    return account->clones.size();
}

size_t PeerLedger::CountAllClones()
{
    PruneDead(m_Departed);
    size_t count = m_Departed.size();
    for (auto& [connection, account] : m_Accounts)
    {
        PruneDead(account.clones);
        count += account.clones.size();
    }
    return count;
}

std::vector<InstanceID> PeerLedger::Leave(uint64_t connection)
{
    std::vector<InstanceID> evicted;
    auto found = m_Accounts.find(connection);
    if (found == m_Accounts.end())
        return evicted;
    // The clones must be copied out before the erase, which destroys the list that found refers
    // to.
    PruneDead(found->second.clones);
    m_Departed.insert(m_Departed.end(), found->second.clones.begin(), found->second.clones.end());
    m_Accounts.erase(found);
    // Clones that died since the last count go first, so they do not push live ones out.
    PruneDead(m_Departed);
    // New arrivals joined at the back, so the front is the oldest: 250 live departed clones plus
    // 10 more make 260, and the first 4 are evicted. The ledger no longer tracks those.
    while (m_Departed.size() > kMaxDepartedClones)
    {
        evicted.push_back(m_Departed.front());
        m_Departed.pop_front();
    }
    return evicted;
}

void PeerLedger::Clear()
{
    m_Accounts.clear();
    m_Departed.clear();
}
