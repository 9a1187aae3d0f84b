/*
 * Gathers the transfer back-ends and supplies two helpers that wrap an object's fields in a root
 * node "Base". For type-tree building the wrapping is unconditional. For the converting reader the
 * answer of BeginTransfer decides whether the fields are transferred, left to a conversion
 * function or skipped.
 */
#pragma once
// Everything a .cpp needs to instantiate a class's transfer function for
// every back-end.
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/serialize/transfer/TransferMacros.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"

// The object root: a node "Base" typed by the class name around the fields.
template<class T>
void TransferObjectTypeTree(T& object, TypeTreeBuildTransfer& transfer)
{
    const TypeRecord* type = object.GetTypeRecord();
    transfer.BeginTransfer("Base", type != nullptr && type->name != nullptr ? type->name : "", &object, 0);
    object.Transfer(transfer);
    transfer.EndTransfer();
}

template<class T>
void TransferObjectConverting(T& object, ConvertingReadTransfer& transfer)
{
    const TypeRecord* type = object.GetTypeRecord();
    ConversionFunction* converter = nullptr;
    const int answer = transfer.BeginTransfer("Base", type != nullptr && type->name != nullptr ? type->name : "", &converter, true);
    // Zero returns before EndTransfer, so the closing call is made only for a nonzero answer. A
    // negative answer without a converter visits no field here but still closes the node.
    if (answer == 0)
        return;
    if (answer > 0)
        object.Transfer(transfer);
    else if (converter != nullptr)
        converter(&object, transfer);
    transfer.EndTransfer();
}
