#pragma once
// A class states its stored form once, in a member template
//   template<class TransferFunction> void Transfer(TransferFunction& transfer);
// NORVA_DECLARE_TRANSFER in the class body declares it with the six Object
// entry points; NORVA_IMPLEMENT_TRANSFER in the class's .cpp (after including
// TransferImplementation.h) defines the entry points and instantiates the
// template for every back-end, so derived classes can call Super::Transfer.
#define NORVA_DECLARE_TRANSFER(TYPE)                                                 \
public:                                                                              \
    template<class TransferFunction>                                                 \
    void Transfer(TransferFunction& transfer);                                       \
    void TransferWrite(BinaryWriteTransfer& transfer) override;                      \
    void TransferRead(BinaryReadTransfer& transfer) override;                        \
    void TransferRemap(PointerRemapTransfer& transfer) override;                     \
    void TransferTypeTree(TypeTreeBuildTransfer& transfer) override;                 \
    void TransferReadSwapped(SwappedBinaryReadTransfer& transfer) override;          \
    void TransferConverting(ConvertingReadTransfer& transfer) override;              \
    void TransferJsonRead(JsonReadTransfer& transfer) override;                      \
    void TransferJsonWrite(JsonWriteTransfer& transfer) override;

#define NORVA_IMPLEMENT_TRANSFER(TYPE)                                                                    \
    void TYPE::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }                       \
    void TYPE::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }                         \
    void TYPE::TransferRemap(PointerRemapTransfer& transfer) { Transfer(transfer); }                      \
    void TYPE::TransferReadSwapped(SwappedBinaryReadTransfer& transfer) { Transfer(transfer); }           \
    void TYPE::TransferTypeTree(TypeTreeBuildTransfer& transfer) { TransferObjectTypeTree(*this, transfer); } \
    void TYPE::TransferConverting(ConvertingReadTransfer& transfer) { TransferObjectConverting(*this, transfer); } \
    void TYPE::TransferJsonRead(JsonReadTransfer& transfer) { Transfer(transfer); }                       \
    void TYPE::TransferJsonWrite(JsonWriteTransfer& transfer) { Transfer(transfer); }                     \
    NORVA_INSTANTIATE_TRANSFER(TYPE)

// A struct whose Transfer template is defined in a .cpp instantiates it there
// for every back-end: another source calling it must not rely on the
// optimiser leaving an implicit instantiation behind.
#define NORVA_INSTANTIATE_TRANSFER(TYPE)                                                 \
    template void TYPE::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);             \
    template void TYPE::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);               \
    template void TYPE::Transfer<PointerRemapTransfer>(PointerRemapTransfer&);           \
    template void TYPE::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);         \
    template void TYPE::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&); \
    template void TYPE::Transfer<ConvertingReadTransfer>(ConvertingReadTransfer&);       \
    template void TYPE::Transfer<JsonReadTransfer>(JsonReadTransfer&);                   \
    template void TYPE::Transfer<JsonWriteTransfer>(JsonWriteTransfer&);
