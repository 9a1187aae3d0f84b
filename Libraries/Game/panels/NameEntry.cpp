/*
 * Edits a three-symbol name whose text lives in the slot labels themselves. Each change to a slot
 * or the cursor ends in Refresh, which points activeSlot and activeMarker at the cursor and has
 * Save write the joined slots to the session and the stored name. Start fills the slots from the
 * stored name before that first write, then hooks up the keyboard relay and starts the blink. The
 * blink coroutine reads only activeMarker, so it follows the cursor without being told.
 */
#include "Libraries/Game/panels/NameEntry.h"

#include <cstring>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Seconds;

namespace
{
constexpr float kBlinkInterval = 0.1f;

// The ring position of a one-symbol text; -1 for any other text.
int32_t RingIndex(const std::string& text)
{
    // strchr also finds the terminating zero, which would give 27, a position past the last
    // symbol, so a zero character is turned away first.
    if (text.size() != 1 || text[0] == '\0')
        return -1;
    const char* at = std::strchr(PlayerNameEntry::kRing, text[0]);
    return at != nullptr ? int32_t(at - PlayerNameEntry::kRing) : -1;
}
} // namespace

std::string PlayerNameEntry::GetName()
{
    return RunModel([] { return PlayerName::Get(); });
}

void PlayerNameEntry::SetName(const std::string& name)
{
    RunModel([&] { PlayerName::Set(name); });
}

std::string PlayerNameEntry::SymbolAfter(const std::string& text)
{
    const int32_t at = RingIndex(text);
    return std::string(1, kRing[at < 0 ? 0 : (at + 1) % kRingSize]);
}

std::string PlayerNameEntry::SymbolBefore(const std::string& text)
{
    const int32_t at = RingIndex(text);
    // Adding 26 instead of subtracting 1 keeps the left side of % from going negative: A (0) gives
    // 26, the blank, and C (2) gives 28 % 27 = 1, B.
    return std::string(1, kRing[at < 0 ? 0 : (at + kRingSize - 1) % kRingSize]);
}

NameSlotLabel* PlayerNameEntry::Slot(int32_t index)
{
    // Slots are matched by their index field, not by their order among the children.
    trx::Array<NameSlotLabel*>* slots = NorvaEngine::GetComponentsInChildren<NameSlotLabel>(this);
    for (int32_t i = 0; slots != nullptr && i < slots->Length(); ++i)
        if ((*slots)[i]->index == index)
            return (*slots)[i];
    return nullptr;
}

void PlayerNameEntry::SetSlot(int32_t index, const std::string& symbol)
{
    if (NameSlotLabel* slot = Slot(index); Exists(slot))
        slot->SetTextUtf8(symbol);
}

void PlayerNameEntry::Start()
{
    // Loading must come first: Refresh saves what the slots show, so running it earlier would
    // overwrite the stored name with the labels' initial text.
    LoadFromPrefs();
    Refresh();
    Save();
    // Keys typed on a keyboard arrive through the relay below the widget.
    input = NorvaEngine::GetComponentInChildren<KeyRouter>(this);
    if (Exists(input))
    {
        PlayerNameEntry* self = this;
        input->Init(trx::MakeClosureDelegate<NorvaEngine::ScriptActionOf<int32_t>>([self](int32_t c) { self->TypeCharacter(c); }),
                    trx::MakeClosureDelegate<NorvaEngine::ScriptAction>([self] { self->Erase(); }));
    }
    StartCoroutine(CursorBlink().Get());
}

void PlayerNameEntry::LoadFromPrefs()
{
    const std::string name = GetName();
    // Short names are padded: "AB" fills the slots with A, B and '-'. Anything past the third
    // character is left out.
    for (int32_t i = 0; i < 3; ++i)
        SetSlot(i, i < int32_t(name.size()) ? name.substr(size_t(i), 1) : std::string(1, kBlank));
}

void PlayerNameEntry::Refresh()
{
    if (cursor < 0 || cursor > 2)
        trx::Raise(trx::CreateEngineException(("The name's cursor is off its slots: " + std::to_string(cursor)).c_str()));
    activeSlot = Slot(cursor);
    activeMarker = nullptr;
    trx::Array<NameCursorMarker*>* markers = NorvaEngine::GetComponentsInChildren<NameCursorMarker>(this);
    // All markers are blanked because the one the cursor just left may be in its lit phase, and
    // the blink no longer touches it.
    for (int32_t i = 0; markers != nullptr && i < markers->Length(); ++i)
    {
        (*markers)[i]->SetTextUtf8("");
        if ((*markers)[i]->index == cursor && activeMarker == nullptr)
            activeMarker = (*markers)[i];
    }
    Save();
}

void PlayerNameEntry::Save()
{
    std::string name;
    for (int32_t i = 0; i < 3; ++i)
        if (NameSlotLabel* slot = Slot(i); Exists(slot))
            name += trx::ToUtf8(slot->GetText());
    RunModel([&] { GameSession::SetLevelPlayerName(name); });
    SetName(name);
}

void PlayerNameEntry::MoveLeft()
{
    if (cursor > 0)
    {
        --cursor;
        Refresh();
    }
}

void PlayerNameEntry::MoveRight()
{
    if (cursor < 2)
    {
        ++cursor;
        Refresh();
    }
}

void PlayerNameEntry::PreviousSymbol()
{
    if (Exists(activeSlot))
        activeSlot->SetTextUtf8(SymbolBefore(trx::ToUtf8(activeSlot->GetText())));
    Refresh();
}

void PlayerNameEntry::NextSymbol()
{
    if (Exists(activeSlot))
        activeSlot->SetTextUtf8(SymbolAfter(trx::ToUtf8(activeSlot->GetText())));
    Refresh();
}

void PlayerNameEntry::TypeCharacter(int32_t character)
{
    if (character == kEraseCharacter)
    {
        Erase();
        return;
    }
    // Off the ring a character stays out of the name: the name goes into
    // uploads and labels.
    const std::string symbol = character > 0 && character < 128 ? std::string(1, char(character)) : std::string();
    // The ring has capitals only, so 'a' (97) is refused too, as is the empty string that stands
    // for codes outside 1 to 127.
    if (RingIndex(symbol) < 0)
    {
        Log().LogWarning("The name takes only the letters A to Z and '-': typed character " + std::to_string(character) + " ignored");
        return;
    }
    SetSlot(cursor, symbol);
    // On the last slot the cursor stays, so typing A, B, C, D from the first slot leaves ABD.
    if (cursor < 2)
        ++cursor;
    Refresh();
}

void PlayerNameEntry::Erase()
{
    Log().Log("The name's symbol under the cursor is erased");
    // The blank goes in before the step back, so repeated erasing walks left: ABC with the cursor
    // on the third slot becomes AB-, then A--, then ---.
    SetSlot(cursor, std::string(1, kBlank));
    if (cursor > 0)
        --cursor;
    Refresh();
}

trx::Ref<trx::IEnumerator> PlayerNameEntry::CursorBlink()
{
    for (;;)
    {
        if (!Exists(activeMarker))
            co_return;
        activeMarker->SetTextUtf8(GameLiterals::kKeySeparator);
        co_yield Seconds(kBlinkInterval);
        // Refresh may have switched activeMarker during the wait; it blanked the old one itself,
        // so blanking the current one is enough.
        if (Exists(activeMarker))
            activeMarker->SetTextUtf8("");
        co_yield Seconds(kBlinkInterval);
    }
}
} // namespace Game

TRX_DEFINE_CLASS(Game::NameSlotLabel)
TRX_DEFINE_CLASS(Game::NameCursorMarker)
TRX_DEFINE_CLASS(Game::PlayerNameEntry)
