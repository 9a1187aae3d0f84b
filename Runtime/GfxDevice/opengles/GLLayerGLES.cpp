/*
 * Starts the GL layer on the current context: it loads driver entry points into a slot table,
 * reads the extension list, sets up caps and enum tables, and offers query, label and error
 * helpers on top. Init needs a current context and calls Load, which fills the core slots from the
 * GL library, then uses them to read the extensions that decide which suffixed entries may fill
 * the gaps. Slots are addressed by index through offset and name arrays expanded from one macro
 * list. The current layer and the buffer-binding workaround are statics shared by all layers.
 */
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

namespace
{
// Set by Init once the level and context checks have passed, and cleared by the destructor of the
// layer it points to. It does not own the layer.
GLLayerGLES* s_CurrentLayer = nullptr;

// The array-buffer workaround: the driver's own glBindBuffer and the buffer
// last bound to GL_ARRAY_BUFFER through it.
PFNGLBINDBUFFERPROC s_DriverBindBuffer = nullptr;
GLuint s_WorkaroundArrayBuffer = 0;

// Byte offset of each slot inside GLFunctionsGLES. This array and kSlotNames expand the same macro
// list, so one index selects matching entries in both, and reordering the list moves them
// together.
const size_t kSlotOffsets[] = {
#define NORVA_GL_SLOT_OFFSET(type, name) offsetof(GLFunctionsGLES, name),
    NORVA_GL_ENTRY_POINTS(NORVA_GL_SLOT_OFFSET)
#undef NORVA_GL_SLOT_OFFSET
};

const char* const kSlotNames[] = {
#define NORVA_GL_SLOT_NAME(type, name) #name,
    NORVA_GL_ENTRY_POINTS(NORVA_GL_SLOT_NAME)
#undef NORVA_GL_SLOT_NAME
};

// Expands only the core entry points so that kCoreSlotCount comes out as their number. Load and
// IsCoreGLSlot treat the slots below that count as core, so the core entries must come first in
// the full list.
enum
{
#define NORVA_GL_COUNT_SLOT(type, name) kCoreCounter_##name,
    NORVA_GL_CORE_ENTRY_POINTS(NORVA_GL_COUNT_SLOT)
#undef NORVA_GL_COUNT_SLOT
    kCoreSlotCount
};

static_assert(sizeof(kSlotOffsets) / sizeof(kSlotOffsets[0]) == kGLSlotCount, "one offset per slot");

// Which extension must be advertised before an extension-suffixed entry
// point is taken from the driver: eglGetProcAddress answers for any name
// whatsoever, so asking it for an unsupported one gives a stub that must
// never reach a table slot.
struct EntryPointExtension
{
    const char* name;
    const char* extension;
    // A second extension that also vouches for the entry point, or null when there is just the
    // one. Either being advertised is enough for Load.
    const char* alternative;
};

// Searched from the top by exact name, and the first match decides. A suffixed name that has no
// row here is not looked up at all in Load, so a new suffixed fill needs a row as well.
const EntryPointExtension kEntryPointExtensions[] = {
    {"glBlendFuncSeparateiARB", "GL_ARB_draw_buffers_blend", nullptr},
    {"glBlendEquationiARB", "GL_ARB_draw_buffers_blend", nullptr},
    {"glBlendEquationSeparateiARB", "GL_ARB_draw_buffers_blend", nullptr},
    {"glRenderbufferStorageMultisampleEXT", "GL_EXT_multisampled_render_to_texture", "GL_EXT_framebuffer_multisample"},
    {"glFramebufferTexture2DMultisampleEXT", "GL_EXT_multisampled_render_to_texture", nullptr},
    {"glRenderbufferStorageMultisampleIMG", "GL_IMG_multisampled_render_to_texture", nullptr},
    {"glFramebufferTexture2DMultisampleIMG", "GL_IMG_multisampled_render_to_texture", nullptr},
    {"glRenderbufferStorageMultisampleAPPLE", "GL_APPLE_framebuffer_multisample", nullptr},
    {"glResolveMultisampleFramebufferAPPLE", "GL_APPLE_framebuffer_multisample", nullptr},
    {"glRenderbufferStorageMultisampleNV", "GL_NV_framebuffer_multisample", nullptr},
    {"glDebugMessageControlKHR", "GL_KHR_debug", nullptr},
    {"glDebugMessageCallbackKHR", "GL_KHR_debug", nullptr},
    {"glDebugMessageInsertKHR", "GL_KHR_debug", nullptr},
    {"glObjectLabelKHR", "GL_KHR_debug", nullptr},
    {"glGetObjectLabelKHR", "GL_KHR_debug", nullptr},
    {"glPushDebugGroupKHR", "GL_KHR_debug", nullptr},
    {"glPopDebugGroupKHR", "GL_KHR_debug", nullptr},
    {"glPushGroupMarkerEXT", "GL_EXT_debug_marker", nullptr},
    {"glPopGroupMarkerEXT", "GL_EXT_debug_marker", nullptr},
    {"glLabelObjectEXT", "GL_EXT_debug_label", nullptr},
    {"glGetObjectLabelEXT", "GL_EXT_debug_label", nullptr},
    {"glGenQueriesEXT", "GL_EXT_disjoint_timer_query", "GL_EXT_occlusion_query_boolean"},
    {"glDeleteQueriesEXT", "GL_EXT_disjoint_timer_query", "GL_EXT_occlusion_query_boolean"},
    {"glBeginQueryEXT", "GL_EXT_disjoint_timer_query", "GL_EXT_occlusion_query_boolean"},
    {"glEndQueryEXT", "GL_EXT_disjoint_timer_query", "GL_EXT_occlusion_query_boolean"},
    {"glGetQueryObjectui64vEXT", "GL_EXT_disjoint_timer_query", "GL_EXT_timer_query"},
    {"glGetQueryObjectui64vNV", "GL_NV_timer_query", nullptr},
    {"glTexImage3DOES", "GL_OES_texture_3D", nullptr},
    {"glTexSubImage3DOES", "GL_OES_texture_3D", nullptr},
    {"glBindVertexArrayOES", "GL_OES_vertex_array_object", nullptr},
    {"glDeleteVertexArraysOES", "GL_OES_vertex_array_object", nullptr},
    {"glGenVertexArraysOES", "GL_OES_vertex_array_object", nullptr},
    {"glDrawBuffersEXT", "GL_EXT_draw_buffers", nullptr},
    {"glDrawBuffersNV", "GL_NV_draw_buffers", nullptr},
    {"glReadBufferNV", "GL_NV_read_buffer", nullptr},
    {"glBlitFramebufferNV", "GL_NV_framebuffer_blit", nullptr},
    {"glDiscardFramebufferEXT", "GL_EXT_discard_framebuffer", nullptr},
    {"glMapBufferRangeEXT", "GL_EXT_map_buffer_range", nullptr},
    {"glFlushMappedBufferRangeEXT", "GL_EXT_map_buffer_range", nullptr},
    {"glUnmapBufferEXT", "GL_EXT_map_buffer_range", nullptr},
    {"glMapBufferOES", "GL_OES_mapbuffer", nullptr},
    {"glUnmapBufferOES", "GL_OES_mapbuffer", nullptr},
    {"glGetProgramBinaryOES", "GL_OES_get_program_binary", nullptr},
    {"glProgramBinaryOES", "GL_OES_get_program_binary", nullptr},
    {"glCopyImageSubDataOES", "GL_OES_copy_image", nullptr},
    {"glCopyImageSubDataEXT", "GL_EXT_copy_image", nullptr},
    {"glPatchParameteriOES", "GL_OES_tessellation_shader", nullptr},
    {"glPatchParameteriEXT", "GL_EXT_tessellation_shader", nullptr},
    {"glDrawElementsBaseVertexOES", "GL_OES_draw_elements_base_vertex", nullptr},
    {"glDrawElementsInstancedBaseVertexOES", "GL_OES_draw_elements_base_vertex", nullptr},
    {"glDrawElementsBaseVertexEXT", "GL_EXT_draw_elements_base_vertex", nullptr},
    {"glDrawElementsInstancedBaseVertexEXT", "GL_EXT_draw_elements_base_vertex", nullptr},
    {"glTexPageCommitmentARB", "GL_ARB_sparse_texture", nullptr},
    {"glTexPageCommitmentEXT", "GL_EXT_sparse_texture", nullptr},
    {"glTexStorage2DEXT", "GL_EXT_texture_storage", nullptr},
    {"glTexStorage3DEXT", "GL_EXT_texture_storage", nullptr},
    {"glBlendBarrierKHR", "GL_KHR_blend_equation_advanced", nullptr},
    {"glBlendBarrierNV", "GL_NV_blend_equation_advanced", nullptr},
};

bool EndsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    // The length test comes first so that the subtraction cannot wrap around. It is strict, so a
    // text equal to the suffix does not match. For "glBindVertexArrayOES" and "OES" the comparison
    // starts at 20 - 3 = 17.
    return length > suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// Decides which lookup route Load takes: "glTexImage3DOES" must pass the extension table, while
// "glTexImage3D" is taken straight from the GL library.
bool IsExtensionSuffixed(const char* name)
{
    static const char* const kSuffixes[] = {"EXT", "OES", "KHR", "ARB", "APPLE", "NV", "IMG", "ANGLE"};
    for (const char* suffix : kSuffixes)
        if (EndsWith(name, suffix))
            return true;
    return false;
}

void* OpenLibrary(const char* soname)
{
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached through
    // the returned handle. A library that cannot be opened gives null, which callers have to test.
    return dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
}

typedef void* (*EGLGetProcAddressFunction)(const char* name);

EGLGetProcAddressFunction GetEGLGetProcAddress()
{
    // Resolved once and then reused, including a null result: if libEGL is absent on the first
    // call, later calls do not try again and suffixed entry points stay unresolved.
    static EGLGetProcAddressFunction function = []() -> EGLGetProcAddressFunction {
        void* library = OpenLibrary("libEGL.so.1");
        if (library == nullptr)
            return nullptr;
        return reinterpret_cast<EGLGetProcAddressFunction>(dlsym(library, "eglGetProcAddress"));
    }();
    return function;
}

// Indexed by error code minus 0x500, so the order must follow the numeric order of the GL error
// codes without gaps.
const char* const kGLErrorNames[] = {
    "GL_INVALID_ENUM: enum argument out of range",
    "GL_INVALID_VALUE: Numeric argument out of range",
    "GL_INVALID_OPERATION: Operation illegal in current state",
    "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow",
    "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow",
    "GL_OUT_OF_MEMORY: Not enough memory left to execute command",
    "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command",
};

const char* GLErrorName(GLenum error)
{
    // The range matches the seven names above. For example 0x502 gives index 2,
    // GL_INVALID_OPERATION, and 0x506 gives the last one.
    if (error >= 0x500 && error <= 0x506)
        return kGLErrorNames[error - 0x500];
    return "Unknown error";
}
} // namespace

// An index out of range gives an empty string rather than null, so the result can be printed
// without a test.
const char* GetGLSlotName(int slot)
{
    if (slot < 0 || slot >= kGLSlotCount)
        return "";
    return kSlotNames[slot];
}

void* GetGLSlot(const GLFunctionsGLES& functions, int slot)
{
    if (slot < 0 || slot >= kGLSlotCount)
        return nullptr;
    void* function = nullptr;
    // The slots have many different function pointer types, so the pointer's bytes are copied from
    // the slot's offset instead of being read through a mismatched type.
    std::memcpy(&function, reinterpret_cast<const char*>(&functions) + kSlotOffsets[slot], sizeof(function));
    return function;
}

// Counterpart of GetGLSlot. An index out of range is ignored, and a null function is stored as
// given, which empties the slot.
void SetGLSlot(GLFunctionsGLES& functions, int slot, void* function)
{
    if (slot < 0 || slot >= kGLSlotCount)
        return;
    std::memcpy(reinterpret_cast<char*>(&functions) + kSlotOffsets[slot], &function, sizeof(function));
}

bool IsCoreGLSlot(int slot) { return slot >= 0 && slot < kCoreSlotCount; }

// The level picks the desktop or the ES library, and only the one asked for is opened. A missing
// library, a null name and an unknown symbol all come back as null.
void* GetGLProcAddress(const char* name, int level)
{
    // Each library is opened on first use and kept for the life of the
    // process (static initialisation is thread-safe).
    void* library;
    if (IsGfxLevelCore(level))
    {
        static void* const desktopLibrary = OpenLibrary("libOpenGL.so.0");
        library = desktopLibrary;
    }
    else
    {
        static void* const esLibrary = OpenLibrary("libGLESv2.so.2");
        library = esLibrary;
    }
    if (library == nullptr || name == nullptr)
        return nullptr;
    return dlsym(library, name);
}

// Reports only the main extension of the first matching row, not its alternative. The name must
// not be null, because it goes straight to strcmp.
const char* GetGLEntryPointExtension(const char* name)
{
    for (const EntryPointExtension& entry : kEntryPointExtensions)
        if (std::strcmp(entry.name, name) == 0)
            return entry.extension;
    return nullptr;
}

// Matches whole blank-separated names only. Looking for "GL_EXT_texture" in a list that holds just
// "GL_EXT_texture_storage" finds the text, but the following '_' rejects it.
bool ExtensionListContains(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const size_t length = std::strlen(name);
    // A rejected hit does not end the search, since the full name may still follow a longer one
    // that contains it. Moving on by one character is enough to find it.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name))
    {
        // The start of the list is tested first, so the character before it is never read.
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// ---- GLLayerGLES ------------------------------------------------------------------

GLLayerGLES::GLLayerGLES()
    : m_Tables(NORVA_NEW(GLEnumTablesGLES, kMemGfxDevice)())
    , m_Caps(&GetGraphicsCaps())
{
    // Both binding slots start on the default framebuffer, which is what a fresh context has
    // bound.
    m_Framebuffers[0] = {0, kGLAnyNativeContext};
    m_Framebuffers[1] = {0, kGLAnyNativeContext};
    for (int& dimension : m_UnitDimensions)
        dimension = 2;
    m_OwnerThread = static_cast<uint64_t>(Thread::GetCurrentThreadID());
}

GLLayerGLES::~GLLayerGLES()
{
    NORVA_DELETE(m_Tables, kMemGfxDevice);
    // A layer that no longer exists must not stay reachable as the current one.
    if (s_CurrentLayer == this)
        s_CurrentLayer = nullptr;
}

// Stays null until an Init has got past its level and context checks.
GLLayerGLES* GLLayerGLES::GetCurrent() { return s_CurrentLayer; }

const GraphicsCapsGLES& GLLayerGLES::CapsGL() const { return m_Caps->gles; }
int GLLayerGLES::GetLevel() const { return m_Caps->contextLevel; }

bool GLLayerGLES::Init(int level) { return Init(level, GetGraphicsCaps()); }

// The order matters: entry points are loaded first, caps are derived by calling them, and the enum
// tables are built from those caps. The caps object is kept by pointer, so it must outlive the
// layer's use of it.
bool GLLayerGLES::Init(int level, GraphicsCaps& caps)
{
    m_Caps = &caps;
    if (level < kGfxLevelES2 || level > kGfxLevelCore45)
    {
        ErrorString(Format("OpenGL: context level %d is not one this device can drive", level));
        return false;
    }
    // GL calls act on the context current on the calling thread, so without one neither the
    // loader's queries nor the caps could get answers.
    const GLNativeContext context = GetCurrentGraphicsContext();
    if (context == kGLNoNativeContext)
    {
        ErrorString("OpenGL: no GL context is current on this thread; the GL layer cannot start");
        return false;
    }
    m_Context = context;
    m_OwnerThread = static_cast<uint64_t>(Thread::GetCurrentThreadID());
    s_CurrentLayer = this;
    caps.contextLevel = level;

    Load(level);
    // These three are the minimum for querying the driver at all. Other entry points may stay
    // null, and the helpers below test many of them before a call.
    if (m_Api.glGetString == nullptr || m_Api.glGetIntegerv == nullptr || m_Api.glGetError == nullptr)
    {
        ErrorString("OpenGL: the GL library could not be loaded (no glGetString, glGetIntegerv or glGetError)");
        return false;
    }

    // The returned level replaces the requested one, so the tables are built for what the caps
    // setup settled on.
    level = InitGLESCaps(*this, caps, level);
    m_Tables->Build(caps, level);

    if (caps.gles.requiresArrayBufferWorkaround)
    {
        // The freshly loaded slot holds the driver's entry; a reloaded table
        // must get the wrapper again too.
        if (m_Api.glBindBuffer != &GLLayerGLES::BindBufferWorkaround)
        {
            // The driver's entry has to be saved before the slot is overwritten. Saving it when
            // the slot already holds the wrapper would make the wrapper call itself without end,
            // which is why the test above is there.
            s_DriverBindBuffer = m_Api.glBindBuffer;
            m_Api.glBindBuffer = &GLLayerGLES::BindBufferWorkaround;
        }
        if (s_DriverBindBuffer != nullptr)
            s_WorkaroundArrayBuffer = 0;
    }

    // Comes last, once entry points, caps, enum tables and the binding wrapper are all in place.
    InitGLESRenderTextureCaps(*this, caps);
    return true;
}

// Returns the driver's names separated by single blanks, with none at the front. ES2 offers them
// as one string, while later levels are read by index because core profiles no longer accept
// GL_EXTENSIONS in glGetString. Missing entry points give an empty list.
std::string GLLayerGLES::ReadExtensionList() const
{
    std::string list;
    if (GetLevel() == kGfxLevelES2)
    {
        const GLubyte* text = m_Api.glGetString != nullptr ? m_Api.glGetString(GL_EXTENSIONS) : nullptr;
        if (text != nullptr)
            list = reinterpret_cast<const char*>(text);
        return list;
    }
    if (m_Api.glGetIntegerv == nullptr || m_Api.glGetStringi == nullptr)
        return list;
    // Starts at 0 so that a query that fails and writes nothing results in no iterations.
    GLint count = 0;
    m_Api.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const GLubyte* name = m_Api.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (name == nullptr)
            continue;
        if (!list.empty())
            list += ' ';
        list += reinterpret_cast<const char*>(name);
    }
    return list;
}

void GLLayerGLES::Load(int level)
{
    // The extension queries below read the level from the caps.
    m_Caps->contextLevel = level;

    // Each core slot is overwritten, even with null, so a reload does not keep stale core
    // pointers. This has to precede the extension list, which is read through these very slots.
    for (int slot = 0; slot < kCoreSlotCount; ++slot)
        SetGLSlot(m_Api, slot, GetGLProcAddress(kSlotNames[slot], level));

    // Extension entry points come from the driver only when it advertises
    // their extension; this is the driver's own list, which "no-extensions"
    // does not hide.
    m_DriverExtensions = ReadExtensionList();
    // Resolves one name. Unsuffixed names come from the GL library directly; suffixed ones need a
    // table row, an advertised extension and a working eglGetProcAddress, and otherwise give null.
    const auto find = [&](const char* name) -> void* {
        if (!IsExtensionSuffixed(name))
            return GetGLProcAddress(name, level);
        for (const EntryPointExtension& entry : kEntryPointExtensions)
        {
            if (std::strcmp(entry.name, name) != 0)
                continue;
            const bool advertised = ExtensionListContains(m_DriverExtensions.c_str(), entry.extension) ||
                                    (entry.alternative != nullptr && ExtensionListContains(m_DriverExtensions.c_str(), entry.alternative));
            EGLGetProcAddressFunction eglGetProc = GetEGLGetProcAddress();
            return advertised && eglGetProc != nullptr ? eglGetProc(name) : nullptr;
        }
        return nullptr;
    };
    // Fills a slot only while it is empty, so a core entry or an earlier fill wins and the order
    // of the calls below is an order of preference.
    const auto fill = [&](int slot, const char* name) {
        if (GetGLSlot(m_Api, slot) != nullptr)
            return;
        if (void* function = find(name))
            SetGLSlot(m_Api, slot, function);
    };
    // Unlike fill, this displaces an entry that is already present, but a failed lookup leaves the
    // old one in place.
    const auto replace = [&](int slot, const char* name) {
        if (void* function = find(name))
            SetGLSlot(m_Api, slot, function);
    };
    // This gate does obey "no-extensions", so blocks under has are skipped with that switch,
    // whereas bare fill and replace calls depend on the driver's list alone.
    const auto has = [&](const char* extension) { return QueryExtension(extension); };

    // 1
    if (has("GL_ARB_draw_buffers_blend"))
    {
        fill(kGLSlot_glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        fill(kGLSlot_glBlendEquationi, "glBlendEquationiARB");
        fill(kGLSlot_glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    // 2 to 6
    replace(kGLSlot_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
    // The replace above lets an advertised EXT storage entry displace even a core one. What
    // follows only fills gaps, so for multisample storage the preference is EXT, core, IMG, APPLE,
    // then NV.
    fill(kGLSlot_glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    fill(kGLSlot_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    fill(kGLSlot_glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG");
    fill(kGLSlot_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    fill(kGLSlot_glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    fill(kGLSlot_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    // 7, 8
    if (IsGfxLevelES(level))
    {
        // The debug extension names its functions with a KHR suffix on ES and without one on
        // desktop GL, so the two branches fill the same slots from different names.
        fill(kGLSlot_glDebugMessageControl, "glDebugMessageControlKHR");
        fill(kGLSlot_glDebugMessageCallback, "glDebugMessageCallbackKHR");
        fill(kGLSlot_glDebugMessageInsert, "glDebugMessageInsertKHR");
        fill(kGLSlot_glObjectLabel, "glObjectLabelKHR");
        fill(kGLSlot_glGetObjectLabel, "glGetObjectLabelKHR");
        fill(kGLSlot_glPushDebugGroup, "glPushDebugGroupKHR");
        fill(kGLSlot_glPopDebugGroup, "glPopDebugGroupKHR");
    }
    else
    {
        // Being unsuffixed, these names skip the extension table and come from the desktop
        // library, and a symbol it does not export leaves the slot empty.
        fill(kGLSlot_glDebugMessageControl, "glDebugMessageControl");
        fill(kGLSlot_glDebugMessageCallback, "glDebugMessageCallback");
        fill(kGLSlot_glDebugMessageInsert, "glDebugMessageInsert");
        fill(kGLSlot_glObjectLabel, "glObjectLabel");
        fill(kGLSlot_glGetObjectLabel, "glGetObjectLabel");
        fill(kGLSlot_glPushDebugGroup, "glPushDebugGroup");
        fill(kGLSlot_glPopDebugGroup, "glPopDebugGroup");
    }
    // 9
    fill(kGLSlot_glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    fill(kGLSlot_glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    fill(kGLSlot_glLabelObjectEXT, "glLabelObjectEXT");
    fill(kGLSlot_glGetObjectLabelEXT, "glGetObjectLabelEXT");
    // 10
    fill(kGLSlot_glGenQueries, "glGenQueriesEXT");
    fill(kGLSlot_glDeleteQueries, "glDeleteQueriesEXT");
    fill(kGLSlot_glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    fill(kGLSlot_glGenQueries, "glGenQueriesEXT");
    fill(kGLSlot_glDeleteQueries, "glDeleteQueriesEXT");
    fill(kGLSlot_glBeginQuery, "glBeginQueryEXT");
    fill(kGLSlot_glEndQuery, "glEndQueryEXT");
    // Takes effect only if the EXT variant above left the slot empty.
    fill(kGLSlot_glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
    // 11 to 25
    if (has("GL_OES_texture_3D"))
    {
        fill(kGLSlot_glTexImage3D, "glTexImage3DOES");
        fill(kGLSlot_glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (has("GL_OES_vertex_array_object"))
    {
        // Bind, delete and generate are taken from one extension, so that names generated by it
        // are also used and freed by it.
        fill(kGLSlot_glBindVertexArray, "glBindVertexArrayOES");
        fill(kGLSlot_glDeleteVertexArrays, "glDeleteVertexArraysOES");
        fill(kGLSlot_glGenVertexArrays, "glGenVertexArraysOES");
    }
    // With both extensions present EXT is chosen, and the NV entry is not tried even if the EXT
    // lookup finds nothing.
    if (has("GL_EXT_draw_buffers"))
        fill(kGLSlot_glDrawBuffers, "glDrawBuffersEXT");
    else if (has("GL_NV_draw_buffers"))
        fill(kGLSlot_glDrawBuffers, "glDrawBuffersNV");
    if (has("GL_NV_read_buffer"))
        fill(kGLSlot_glReadBuffer, "glReadBufferNV");
    if (has("GL_NV_framebuffer_blit"))
        fill(kGLSlot_glBlitFramebuffer, "glBlitFramebufferNV");
    // The discard call takes the same parameters as glInvalidateFramebuffer, so it can share that
    // slot.
    if (has("GL_EXT_discard_framebuffer"))
        fill(kGLSlot_glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (has("GL_EXT_map_buffer_range"))
    {
        fill(kGLSlot_glMapBufferRange, "glMapBufferRangeEXT");
        fill(kGLSlot_glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        // The OES unmap is tried first, and the EXT name counts only if the slot is still empty
        // afterwards.
        fill(kGLSlot_glUnmapBuffer, "glUnmapBufferOES");
        fill(kGLSlot_glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (has("GL_OES_map_buffer"))
    {
        fill(kGLSlot_glMapBufferOES, "glMapBufferOES");
        fill(kGLSlot_glUnmapBuffer, "glUnmapBufferOES");
    }
    if (has("GL_OES_get_program_binary"))
    {
        fill(kGLSlot_glGetProgramBinary, "glGetProgramBinaryOES");
        fill(kGLSlot_glProgramBinary, "glProgramBinaryOES");
    }
    if (has("GL_OES_copy_image"))
        fill(kGLSlot_glCopyImageSubData, "glCopyImageSubDataOES");
    else if (has("GL_EXT_copy_image"))
        fill(kGLSlot_glCopyImageSubData, "glCopyImageSubDataEXT");
    if (has("GL_OES_tessellation_shader"))
        fill(kGLSlot_glPatchParameteri, "glPatchParameteriOES");
    else if (has("GL_EXT_tessellation_shader"))
        fill(kGLSlot_glPatchParameteri, "glPatchParameteriEXT");
    // The else-if keeps the plain and the instanced draw in the same extension family instead of
    // mixing OES and EXT.
    if (has("GL_OES_draw_elements_base_vertex"))
    {
        fill(kGLSlot_glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        fill(kGLSlot_glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (has("GL_EXT_draw_elements_base_vertex"))
    {
        fill(kGLSlot_glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        fill(kGLSlot_glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (has("GL_ARB_sparse_texture"))
        fill(kGLSlot_glTexPageCommitment, "glTexPageCommitmentARB");
    else if (has("GL_EXT_sparse_texture"))
        fill(kGLSlot_glTexPageCommitment, "glTexPageCommitmentEXT");
    if (has("GL_EXT_texture_storage"))
    {
        fill(kGLSlot_glTexStorage2D, "glTexStorage2DEXT");
        fill(kGLSlot_glTexStorage3D, "glTexStorage3DEXT");
    }
    if (has("GL_KHR_blend_equation_advanced"))
        fill(kGLSlot_glBlendBarrier, "glBlendBarrierKHR");
    else if (has("GL_NV_blend_equation_advanced"))
        fill(kGLSlot_glBlendBarrier, "glBlendBarrierNV");
}

// The "no-extensions" argument makes each query answer false. Otherwise the list is read from the
// driver again on each call rather than taken from m_DriverExtensions, so frequent callers should
// keep the answer.
bool GLLayerGLES::QueryExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions"))
        return false;
    return ExtensionListContains(ReadExtensionList().c_str(), name);
}

// Ignores "no-extensions", unlike QueryExtension. Two names come out as "GL_A GL_B" on ES2 and "
// GL_A GL_B" on later levels, and an empty list stays empty with no blank.
std::string GLLayerGLES::GetExtensionString() const
{
    // Past level 1 the driver lists names one by one; the text gives each a
    // leading blank.
    const std::string list = ReadExtensionList();
    if (GetLevel() == kGfxLevelES2 || list.empty())
        return list;
    return " " + list;
}

// Only records the context and does not make it current. Framebuffers created afterwards are
// tagged with it.
bool GLLayerGLES::SetContext(GLNativeContext context)
{
    if (context == kGLNoNativeContext)
        return false;
    m_Context = context;
    return true;
}

const char* GLLayerGLES::GetString(int which) const
{
    if (m_Api.glGetString == nullptr || which < 0 || which > 3)
        return nullptr;
    // The four names are consecutive GL constants: 0 is the vendor, 1 the renderer, 2 the version
    // and 3 the extensions.
    return reinterpret_cast<const char*>(m_Api.glGetString(static_cast<GLenum>(GL_VENDOR + which)));
}

// Yields 0 when the entry point is missing or the driver writes nothing, so a 0 can also mean that
// the query failed.
GLint GLLayerGLES::GetInteger(GLenum pname) const
{
    GLint value = 0;
    if (m_Api.glGetIntegerv != nullptr)
        m_Api.glGetIntegerv(pname, &value);
    return value;
}

// Fixed layout: red, green, blue, alpha, depth and stencil bits at 0 to 5, samples and sample
// buffers at 6 and 7, and the coverage values at 8 and 9. Entries whose capability is missing stay
// 0, and their names are not sent to the driver.
std::array<GLint, 10> GLLayerGLES::GetFramebufferBits() const
{
    std::array<GLint, 10> bits = {};
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        bits[i] = GetInteger(names[i]);
    if (CapsGL().hasMultisample)
    {
        bits[6] = GetInteger(GL_SAMPLES);
        bits[7] = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (CapsGL().hasNVCoverageSample)
    {
        bits[8] = GetInteger(0x8ED4);
        bits[9] = GetInteger(0x8ED3);
    }
    return bits;
}

// Kind 0 flushes, handing queued commands to the driver without waiting, while kind 1 blocks until
// they have completed. Other kinds do nothing.
void GLLayerGLES::Submit(int kind)
{
    if (kind == 0 && m_Api.glFlush != nullptr)
        m_Api.glFlush();
    else if (kind == 1 && m_Api.glFinish != nullptr)
        m_Api.glFinish();
}

void GLLayerGLES::InsertDebugMessage(const char* text)
{
    if (!CapsGL().hasDebugKHR || m_Api.glDebugMessageInsert == nullptr || text == nullptr)
        return;
    // The length of -1 tells GL that the text is NUL-terminated.
    m_Api.glDebugMessageInsert(0x824A, 0x8251, 0, 0x826B, -1, text);
}

void GLLayerGLES::SetObjectLabel(int kind, GLuint name, GLsizei length, const char* label)
{
    if (!CapsGL().hasDebugLabel)
        return;
    const GLenum glKind = m_Tables->ObjectLabelKind(kind);
    if (glKind == kGLNoEquivalent)
        return;
    // The KHR entry is preferred and receives the length unchanged, because there a negative value
    // already means NUL-terminated. For the EXT entry a length of -1 becomes 0.
    if (CapsGL().hasDebugKHR && m_Api.glObjectLabel != nullptr)
        m_Api.glObjectLabel(glKind, name, length, label);
    else if (m_Api.glLabelObjectEXT != nullptr)
        m_Api.glLabelObjectEXT(glKind, name, std::max<GLsizei>(length, 0), label); // 0, not a negative length, means NUL-terminated here
}

// When labels are unsupported, the kind has no GL equivalent or no entry point is loaded, the
// outputs are left untouched, so the caller should initialise them first.
void GLLayerGLES::GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* outLength, char* outLabel)
{
    if (!CapsGL().hasDebugLabel)
        return;
    const GLenum glKind = m_Tables->ObjectLabelKind(kind);
    if (glKind == kGLNoEquivalent)
        return;
    if (CapsGL().hasDebugKHR && m_Api.glGetObjectLabel != nullptr)
        m_Api.glGetObjectLabel(glKind, name, bufferSize, outLength, outLabel);
    else if (m_Api.glGetObjectLabelEXT != nullptr)
        m_Api.glGetObjectLabelEXT(glKind, name, bufferSize, outLength, outLabel);
}

// Drains the GL error queue, logging each error, and returns true only if there was none. With two
// errors pending both are logged and the result is false. Errors belong to whatever calls came
// before, not necessarily the latest one.
bool GLLayerGLES::CheckError(const char* heading, const char* file, int line)
{
    if (m_Api.glGetError == nullptr)
        return true;
    // A cap is needed because glGetError can keep returning errors, for instance with no usable
    // context, and the loop would not end. The eleventh error is still logged, then the notice
    // says that 10 was exceeded.
    const int kMaxReported = 11;
    int reported = 0;
    for (;;)
    {
        const GLenum error = m_Api.glGetError();
        if (error == GL_NO_ERROR)
            break;
        const char* name = GLErrorName(error);
        const std::string message = heading != nullptr ? std::string(heading) + ": " + name : std::string(name);
        LogString(message, 0, file, line, kLogModeAssert, 0, 0);
        if (++reported == kMaxReported)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReported - 1);
            return false;
        }
    }
    return reported == 0;
}

// Static so that its address fits the glBindBuffer slot. It restores the array buffer after each
// element-array bind: with buffer 5 on GL_ARRAY_BUFFER, binding 9 as the element buffer sends the
// driver 9 and then 5 again. Other targets pass straight through.
void GL_APIENTRY GLLayerGLES::BindBufferWorkaround(GLenum target, GLuint buffer)
{
    if (s_DriverBindBuffer == nullptr)
        return;
    s_DriverBindBuffer(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        s_WorkaroundArrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        s_DriverBindBuffer(GL_ARRAY_BUFFER, s_WorkaroundArrayBuffer);
}

void GLLayerGLES::MarkMatrixDirty()
{
    // Sets the low three bits and keeps the others. The flags live outside the layer, and nothing
    // happens while no pointer is set.
    if (m_MatrixDirtyBits != nullptr)
        *m_MatrixDirtyBits |= 7u;
}

// Forgets the remembered buffer without calling GL. Until the next array-buffer bind, an
// element-array bind will therefore put 0 on GL_ARRAY_BUFFER.
void GLLayerGLES::ResetBindBufferWorkaround()
{
    if (s_DriverBindBuffer != nullptr)
        s_WorkaroundArrayBuffer = 0;
}
