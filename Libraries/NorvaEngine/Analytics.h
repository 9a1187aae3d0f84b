#pragma once
// NorvaEngine.Analytics: a script's custom events. CustomEventData is one
// event under construction (the engine event behind its first field),
// NorvaAnalyticsHandler the script's hold on the engine's analytics service,
// and AnalyticsEvents sends an event made from a name and a dictionary.
#include <cstdint>

#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace trx
{
class String;
}

namespace NorvaEngine::Analytics
{
enum AnalyticsSendResult : int32_t
{
    kAnalyticsSent = 0,
    kAnalyticsNoHandler = 1,
    kAnalyticsDisabled = 2,
    kAnalyticsTooManyParameters = 3,
    kAnalyticsTooLarge = 4,
    kAnalyticsRateLimited = 5,
};

class CustomEventData : public trx::Object
{
public:
    trx::IntPtr m_Ptr;

    void Construct(trx::String* name);
    void Dispose();
    void Finalize() override;

    bool AddString(trx::String* key, trx::String* value);
    bool AddBool(trx::String* key, bool value);
    bool AddChar(trx::String* key, char16_t value);
    bool AddByte(trx::String* key, uint8_t value);
    bool AddSByte(trx::String* key, int8_t value);
    bool AddInt16(trx::String* key, int16_t value);
    bool AddUInt16(trx::String* key, uint16_t value);
    bool AddInt32(trx::String* key, int32_t value);
    bool AddUInt32(trx::String* key, uint32_t value);
    bool AddInt64(trx::String* key, int64_t value);
    bool AddUInt64(trx::String* key, uint64_t value);
    bool AddDouble(trx::String* key, double value);
    // Through its decimal text, so 0.1f arrives as the double 0.1.
    bool AddFloat(trx::String* key, float value);
    // Every entry by its value's type; the answers are not kept.
    void AddDictionary(trx::Dictionary<trx::String*, trx::Object*>* data);
};

class NorvaAnalyticsHandler : public trx::Object
{
public:
    trx::IntPtr m_Ptr;

    void Construct();
    void Dispose();
    void Finalize() override;
    int32_t SendEventByName(trx::String* name);
    int32_t SendEventData(CustomEventData* data);
};

class AnalyticsEvents : public trx::Object
{
public:
    static NorvaAnalyticsHandler* s_Handler;

    static NorvaAnalyticsHandler* GetHandler();
    // An empty or null name raises ArgumentException.
    static int32_t SendEvent(trx::String* name, trx::Dictionary<trx::String*, trx::Object*>* data);
};

void RegisterAnalyticsApi();
} // namespace NorvaEngine::Analytics
