/*
 * Keeps one process-wide callback table by value; passing null puts back a table whose function
 * pointers are null.
 */
#include "Runtime/camera/settings/ShaderMaterialSeam.h"

namespace
{
ShaderMaterialServices s_Services;
}

void SetShaderMaterialServices(const ShaderMaterialServices* services)
{
    s_Services = services != nullptr ? *services : ShaderMaterialServices();
}

const ShaderMaterialServices& GetShaderMaterialServices()
{
    return s_Services;
}
