#pragma once
// The player's three-symbol name: a widget of three slot labels and three
// cursor markers whose symbols step through a ring of 27, moved with
// buttons or typed, and the stored name behind it.
#include <cstdint>
#include <string>

#include "Libraries/Game/GameImage.h"
#include "Libraries/Game/play/SmallBehaviours.h"
#include "Libraries/Game/ui/Widgets.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
class NameSlotLabel : public TextLabel
{
public:
    int32_t index = 0;

    TRX_DECLARE_CLASS(NameSlotLabel, TextLabel)
    TRX_FIELDS(index)
};

class NameCursorMarker : public TextLabel
{
public:
    int32_t index = 0;

    TRX_DECLARE_CLASS(NameCursorMarker, TextLabel)
    TRX_FIELDS(index)
};

class PlayerNameEntry;



class PlayerNameEntry : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t cursor = 0;
    NameSlotLabel* activeSlot = nullptr;
    NameCursorMarker* activeMarker = nullptr;
    KeyRouter* input = nullptr;

    // The ring: A to Z, then the blank.
    static constexpr const char* kRing = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
    static constexpr int32_t kRingSize = 27;
    static constexpr char kBlank = '-';
    static constexpr char kEraseCharacter = '\b';

    static std::string GetName();
    static void SetName(const std::string& name);
    // The ring's next or previous symbol; a text not in the ring gives A.
    static std::string SymbolAfter(const std::string& text);
    static std::string SymbolBefore(const std::string& text);

    void Start();
    void LoadFromPrefs();
    // Raises the engine's exception for a cursor outside 0..2.
    void Refresh();
    void Save();
    void MoveLeft();
    void MoveRight();
    void PreviousSymbol();
    void NextSymbol();
    // A character outside the ring is refused (logged), so a name is only
    // ever ring symbols.
    void TypeCharacter(int32_t character);
    void Erase();

    trx::Ref<trx::IEnumerator> CursorBlink();

    TRX_DECLARE_CLASS(PlayerNameEntry, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(cursor, activeSlot, activeMarker, input)
    TRX_METHODS(Start, LoadFromPrefs, Refresh, Save, MoveLeft, MoveRight, PreviousSymbol, NextSymbol, TypeCharacter, Erase)

private:
    NameSlotLabel* Slot(int32_t index);
    void SetSlot(int32_t index, const std::string& symbol);
};
} // namespace Game
