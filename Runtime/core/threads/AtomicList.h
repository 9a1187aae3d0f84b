#pragma once
// A tagged list word {head, tag}. Unlike AtomicStack the tag is not bumped on
// every change: it is the owner's state counter, moved only by Clear, Set and
// CompareAndClear. Each operation is one atomic step on the whole word.

#include "Runtime/core/threads/AtomicNode.h"
#include "Runtime/core/threads/AtomicWord.h"

class AtomicList
{
public:
    void Init();
    AtomicTag Tag();
    AtomicNode* Load();
    // Head and tag read together.
    AtomicWord LoadAll();

    // Links the chain first -> ... -> last in front while the tag still equals
    // tag (which stays unchanged); false, with nothing changed, once it differs.
    bool AddIfTag(AtomicNode* first, AtomicNode* last, AtomicTag tag);
    // Sets {null, newTag}; answers the old head.
    AtomicNode* Clear(AtomicTag newTag);
    void Set(AtomicNode* head, AtomicTag tag);
    // When the word is {head, tag}, sets {null, tag + 1} and answers head;
    // null when the word differed.
    AtomicNode* CompareAndClear(AtomicNode* head, AtomicTag tag);

private:
    AtomicWord m_Word;
};
