#pragma once
// Size over the particle's lifetime: one curve for all axes, or one per axis.
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/modules/ParticleSystemModule.h"

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : curve(MakeCurveState(1.0f)), y(MakeCurveState(1.0f)), z(MakeCurveState(1.0f)), separateAxes(false) {}

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;
};
