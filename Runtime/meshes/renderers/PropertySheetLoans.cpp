#include "Runtime/meshes/renderers/PropertySheetLoans.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
// Taken a few times a frame (per queue) and when a renderer gives up a sheet
// mid-render; never per node.
std::mutex s_LoanMutex;
// Changed under the mutex; read alone by writers deciding whether to copy.
std::atomic<int> s_LiveQueues{0};
std::vector<ShaderPropertySheet*> s_Retired;

void ReleaseAll(std::vector<ShaderPropertySheet*>& sheets)
{
    for (ShaderPropertySheet* sheet : sheets)
        sheet->Release(kMemShader);
    sheets.clear();
}
}  // namespace

void BeginPropertySheetLoans()
{
    std::lock_guard<std::mutex> lock(s_LoanMutex);
    s_LiveQueues.store(s_LiveQueues.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void EndPropertySheetLoans()
{
    std::vector<ShaderPropertySheet*> due;
    {
        std::lock_guard<std::mutex> lock(s_LoanMutex);
        const int live = s_LiveQueues.load(std::memory_order_relaxed);
        if (live > 0)
            s_LiveQueues.store(live - 1, std::memory_order_relaxed);
        if (live == 1)
            due.swap(s_Retired);
    }
    ReleaseAll(due);
}

bool ArePropertySheetsLent()
{
    return s_LiveQueues.load(std::memory_order_acquire) > 0;
}

void RetirePropertySheet(ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(s_LoanMutex);
        if (s_LiveQueues.load(std::memory_order_relaxed) > 0)
        {
            s_Retired.push_back(sheet);
            return;
        }
    }
    sheet->Release(kMemShader);
}
