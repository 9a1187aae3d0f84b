#pragma once
// What every transfer back-end offers a transfer function besides the field
// visits: the option word, the memory label of the object being read,
// version queries and the back-end's kind, so that a transfer function can
// branch on them at compile time.
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

class TransferBase
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsRemap = false;
    static constexpr bool kIsTypeTree = false;
    static constexpr bool kIsConverting = false;

    explicit TransferBase(uint32_t options = 0, MemoryLabel label = kMemBaseObject) : m_Options(options), m_MemoryLabel(label) {}

    uint32_t GetTransferOptions() const { return m_Options; }
    void SetTransferOptions(uint32_t options) { m_Options = options; }
    bool HasOption(uint32_t option) const { return (m_Options & option) != 0; }
    // Containers without storage take this label before a reader fills them.
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    void SetMemoryLabel(MemoryLabel label) { m_MemoryLabel = label; }

    // Only the converting reader and type-tree building act on versions; the
    // binary back-ends only ever see the current layout.
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    // The binary readers always find every field.
    bool LastFieldWasRead() const { return true; }
    // Big-endian data that the back-end reverses value by value.
    bool IsDataByteSwapped() const { return false; }
    void Align() {}

protected:
    uint32_t m_Options;
    MemoryLabel m_MemoryLabel;
};
