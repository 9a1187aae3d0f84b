#pragma once
// A managed image built as a static library, the way the script API, UI and
// game libraries are: its classes register from the image's function, which
// the program names, so the linker keeps them.
namespace trxtest
{
inline constexpr const char* kStaticImage = "StaticImage.dll";
void RegisterStaticImage();
} // namespace trxtest
