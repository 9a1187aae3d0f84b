// Shader compilation and program linking with their reports, on Mesa.
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLTestSupport.h"

namespace
{
using GLShaders = GLTest;

const char* const kVertex = "#version 300 es\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
const char* const kFragment = "#version 300 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
// The undeclared identifier serves as a marker that can be searched for in the driver's log.
const char* const kBrokenVertex = "#version 300 es\nvoid main() { gl_Position = undefinedThing; }\n";
// Compiles on its own, because an input without a source is not an error within one stage. It
// fails only when linked with kVertex, which writes no uvNeverWritten.
const char* const kFragmentWithUnfedInput =
    "#version 300 es\nprecision mediump float;\nin vec2 uvNeverWritten;\nout vec4 color;\n"
    "void main() { color = vec4(uvNeverWritten, 0.0, 1.0); }\n";

TEST_F(GLShaders, ACompileFailurePrintsTheSourceStageAndLog)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    LogCapture log;
    ConsoleCapture console;
    // Creating the shader does not report the failure. CheckShader does, and it also overwrites
    // the caller's variable with the dead name.
    GLuint shader = gl.layer.CreateShader(kGLShaderStageVertex, kBrokenVertex);
    EXPECT_FALSE(gl.layer.CheckShader(shader));
    EXPECT_EQ(kGLDeadName, shader);
    const std::string expectedStart =
        "-------- Shader compilation failed\n"
        "#version 300 es\n"
        "void main() { gl_Position = undefinedThing; }\n"
        "-------- failed compiling:\n"
        "vertex shader\n";
    ASSERT_GE(console.Text().size(), expectedStart.size());
    EXPECT_EQ(expectedStart, console.Text().substr(0, expectedStart.size()));
    // The search starts behind the expected block because the echoed source contains the
    // identifier too and would match by itself.
    EXPECT_NE(std::string::npos, console.Text().find("undefinedThing", expectedStart.size())) << "the driver's log follows";
    EXPECT_TRUE(log.Messages().empty()) << "a failure with a log raises no error entry";
}

TEST_F(GLShaders, ALinkFailureIsLoggedAsAnErrorAndDeletesTheProgram)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    GLuint vertex = gl.layer.CreateShader(kGLShaderStageVertex, kVertex);
    GLuint fragment = gl.layer.CreateShader(kGLShaderStageFragment, kFragmentWithUnfedInput);
    ASSERT_TRUE(gl.layer.CheckShader(vertex));
    ASSERT_TRUE(gl.layer.CheckShader(fragment));
    // The three zeros are stages left out, between the vertex and the fragment shader.
    GLuint program = gl.layer.CreateProgram(vertex, 0, 0, 0, fragment);
    gl.layer.LinkProgram(program);
    // GL refuses the unlinked program, but the layer still records it as current. That is what
    // makes CheckProgram issue glUseProgram(0) before deleting it.
    gl.layer.UseProgram(program, false);
    TakeGLErrors(gl.layer); // using an unlinked program is refused by GL

    // Attached only now, so that the list holds nothing but the calls made by CheckProgram.
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    LogCapture log;
    EXPECT_FALSE(gl.layer.CheckProgram(program));
    EXPECT_EQ(kGLDeadName, program);
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ(kLogModeError, log.Messages()[0].mode);
    // Position 0 means the message begins with this text; the driver's own log may follow it.
    EXPECT_EQ(0u, log.Messages()[0].message.find("-------- GLSL link error: "));
    const std::vector<GLRecordedCall> uses = recorder.CallsTo("glUseProgram");
    ASSERT_EQ(1u, uses.size()) << "the current program is unbound before it is deleted";
    EXPECT_EQ(0, uses[0].Int(0));
    // Both start at 0, so if no delete was recorded, deleteIndex stays 0 and the strict comparison
    // below fails as it should.
    size_t useIndex = 0, deleteIndex = 0;
    for (size_t i = 0; i < recorder.Calls().size(); ++i)
    {
        if (recorder.Calls()[i].slot == kGLSlot_glUseProgram)
            useIndex = i;
        if (recorder.Calls()[i].slot == kGLSlot_glDeleteProgram)
            deleteIndex = i;
    }
    EXPECT_LT(useIndex, deleteIndex);
    recorder.Detach();
    gl.layer.DeleteShader(vertex);
    gl.layer.DeleteShader(fragment);
}

TEST_F(GLShaders, ProgramsAttachTheGivenStagesInOrder)
{
    TestGLLayer gl;
    ASSERT_TRUE(gl.initialized);
    GLuint vertex = gl.layer.CreateShader(kGLShaderStageVertex, kVertex);
    GLuint fragment = gl.layer.CreateShader(kGLShaderStageFragment, kFragment);
    GLCallRecorder recorder;
    recorder.Attach(gl.layer);
    GLuint program = gl.layer.CreateProgram(vertex, 0, 0, 0, fragment);
    const std::vector<GLRecordedCall> attached = recorder.CallsTo("glAttachShader");
    ASSERT_EQ(2u, attached.size());
    // Argument 0 of glAttachShader is the program and argument 1 the shader. Exactly two
    // attachments show that the zero stages were skipped.
    EXPECT_EQ(static_cast<int64_t>(vertex), attached[0].Int(1));
    EXPECT_EQ(static_cast<int64_t>(fragment), attached[1].Int(1));
    gl.layer.LinkProgram(program);
    EXPECT_TRUE(gl.layer.CheckProgram(program));

    recorder.Clear();
    // The dead name marks an object already gone, and deleting it must not reach the driver.
    GLuint dead = kGLDeadName;
    gl.layer.DeleteShader(dead);
    EXPECT_EQ(0u, recorder.Count());
    recorder.Detach();
    gl.layer.DeleteShader(vertex);
    gl.layer.DeleteShader(fragment);
    gl.layer.DeleteProgram(program);
    EXPECT_TRUE(TakeGLErrors(gl.layer).empty());
}
} // namespace
