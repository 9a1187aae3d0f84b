#pragma once
// The GL types, enums and function-pointer types of OpenGL ES 3.2 and its
// extensions. Prototypes stay off: every GL call goes through the loaded
// entry-point table, so a call by link-time name does not even compile.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

// Desktop-only entry points the table also holds (desktop context levels).
typedef void (GL_APIENTRYP PFNGLDRAWBUFFERPROC)(GLenum buf);
typedef void (GL_APIENTRYP PFNGLPOLYGONMODEPROC)(GLenum face, GLenum mode);
typedef void (GL_APIENTRYP PFNGLCLEARDEPTHPROC)(double depth);
typedef void (GL_APIENTRYP PFNGLGETQUERYOBJECTUI64VPROC)(GLuint id, GLenum pname, GLuint64* params);

// Desktop and extension values the ES headers lack.
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_LINE_SMOOTH
#define GL_LINE_SMOOTH 0x0B20
#endif
#ifndef GL_POLYGON_OFFSET_LINE
#define GL_POLYGON_OFFSET_LINE 0x2A02
#endif
#ifndef GL_TEXTURE_CUBE_MAP_SEAMLESS
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#endif
#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#ifndef GL_LINE
#define GL_LINE 0x1B01
#endif
#ifndef GL_FILL
#define GL_FILL 0x1B02
#endif
#ifndef GL_TEXTURE_LOD_BIAS
#define GL_TEXTURE_LOD_BIAS 0x8501
#endif
#ifndef GL_STEREO
#define GL_STEREO 0x0C33
#endif
#ifndef GL_R16
#define GL_R16 0x822A
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
#ifndef GL_DEPTH_COMPONENT16_NONLINEAR_NV
#define GL_DEPTH_COMPONENT16_NONLINEAR_NV 0x8E2C
#endif
#ifndef GL_TEXTURE_SPARSE
#define GL_TEXTURE_SPARSE 0x91A6
#endif
#ifndef GL_NUM_SPARSE_LEVELS
#define GL_NUM_SPARSE_LEVELS 0x91AA
#endif
#ifndef GL_MAX_TRANSFORM_FEEDBACK_BUFFERS
#define GL_MAX_TRANSFORM_FEEDBACK_BUFFERS 0x8E70
#endif
#ifndef GL_VIRTUAL_PAGE_SIZE_X
#define GL_VIRTUAL_PAGE_SIZE_X 0x9195
#define GL_VIRTUAL_PAGE_SIZE_Y 0x9196
#endif
