#pragma once
// A recording device (and the job system) for the length of a test.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"

struct RecordingDeviceScope
{
    static GfxDevice* MakeDrawingDevice() { return new DrawingTestDevice(); }
    // make: a DrawingTestDevice or a class derived from it.
    explicit RecordingDeviceScope(GfxDeviceFactory make = &MakeDrawingDevice)
    {
        if (GetJobSystem() == nullptr)
        {
            CreateJobSystem();
            ownsJobs = true;
        }
        SetSelectedGraphicsAPIProvider([]() { return 0; });
        SetGfxDeviceFactory(kGfxRendererNull, make);
        InitializeGfxDevice(kGfxCreateDirect);
        SetGfxDeviceFactory(kGfxRendererNull, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
    }
    ~RecordingDeviceScope()
    {
        DestroyGfxDevice();
        if (ownsJobs)
            DestroyJobSystem();
    }
    DrawingTestDevice& Device() { return static_cast<DrawingTestDevice&>(GetGfxDevice()); }
    bool ownsJobs = false;
};
