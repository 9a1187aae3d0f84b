/*
 * Performs each list operation as a swap of the whole {head, tag} word, so an owner can act on a
 * head and tag it read earlier and learn whether they still hold.
 */
#include "Runtime/core/threads/AtomicList.h"

using namespace AtomicWordOps;

void AtomicList::Init()
{
    Exchange(&m_Word, AtomicWord{nullptr, 0});
}

AtomicTag AtomicList::Tag()
{
    return AtomicWordOps::Load(&m_Word).tag;
}

AtomicNode* AtomicList::Load()
{
    return static_cast<AtomicNode*>(AtomicWordOps::Load(&m_Word).pointer);
}

AtomicWord AtomicList::LoadAll()
{
    return AtomicWordOps::Load(&m_Word);
}

bool AtomicList::AddIfTag(AtomicNode* first, AtomicNode* last, AtomicTag tag)
{
    AtomicWord seen = AtomicWordOps::Load(&m_Word);
    while (seen.tag == tag)
    {
        // Linked again on each try, since another add may have changed the head while the tag
        // stayed the same.
        last->SetNext(static_cast<AtomicNode*>(seen.pointer));
        AtomicWord found = CompareAndSwap(&m_Word, seen, AtomicWord{first, tag});
        if (found.pointer == seen.pointer && found.tag == seen.tag)
            return true;
        seen = found;
    }
    return false;
}

AtomicNode* AtomicList::Clear(AtomicTag newTag)
{
    return static_cast<AtomicNode*>(Exchange(&m_Word, AtomicWord{nullptr, newTag}).pointer);
}

void AtomicList::Set(AtomicNode* head, AtomicTag tag)
{
    Exchange(&m_Word, AtomicWord{head, tag});
}

AtomicNode* AtomicList::CompareAndClear(AtomicNode* head, AtomicTag tag)
{
    // The head is compared too, because AddIfTag changes it without moving the tag.
    if (TryCompareAndSwap(&m_Word, AtomicWord{head, tag}, AtomicWord{nullptr, tag + 1}))
        return head;
    return nullptr;
}
