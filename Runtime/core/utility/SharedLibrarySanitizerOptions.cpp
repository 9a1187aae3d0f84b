// The address sanitizer's defaults for a program whose engine libraries are
// shared libraries (the test builds). An inline function's static, a
// template's static member or a class's type name is then laid out in every
// library that uses it, and the dynamic loader binds all of them to one:
// each library registers the same object with the sanitizer. Only two
// definitions of one name that differ in size are a fault of the program.
// Options given in ASAN_OPTIONS still win.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "detect_odr_violation=1";
}
