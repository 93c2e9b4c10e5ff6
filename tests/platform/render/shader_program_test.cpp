// Shader programs started (compile and link issued) before anyone asks how they went: each is finished
// on its own, in any order, and a failure says whether a shader or the link failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/gl_backend.h"
#include "gl_fixture.h"

namespace {

// Passed apart from the shader bodies because GLSL wants #version ahead of any other code.
const std::string kHeader = "#version 330 core\n";

// Multiplying by uTint keeps the uniform active; the linker may drop an unused one, and its
// location would then be -1.
const char* const kVertex = R"(
layout(location = 0) in vec3 aPos;
out vec3 vColor;
uniform vec3 uTint;
void main() { vColor = aPos * uTint; gl_Position = vec4(aPos, 1.0); }
)";

const char* const kFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

class ShaderProgramTest : public rendertest::WindowTest {};

TEST_F(ShaderProgramTest, ProgramsStartedTogetherEachFinishLinkedInAnyOrder) {
    window->makeCurrent();
    std::vector<pr::PendingProgram> started;
    for (int i = 0; i < 3; ++i) started.push_back(pr::startProgram(kHeader, kVertex, kFragment));
    // Finished in the order 2, 1, 0, the reverse of how they were started, so a program that
    // relied on being next in line would fail.
    for (int i = 2; i >= 0; --i) {
        std::string error;
        const GLuint id = pr::finishProgram(started[size_t(i)], error);
        ASSERT_NE(id, 0u) << error;
        EXPECT_TRUE(error.empty());
        GLint linked = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_GE(glGetUniformLocation(id, "uTint"), 0);
        // Spent: nothing left for a second finish or the backend's clean-up to free twice.
        EXPECT_EQ(started[size_t(i)].program, 0u);
        EXPECT_EQ(started[size_t(i)].vertex, 0u);
        EXPECT_EQ(started[size_t(i)].fragment, 0u);
        // The finished program is the caller's to delete, as the pending entry no longer holds its
        // id.
        glDeleteProgram(id);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, AFailedProgramSaysWhetherAShaderOrTheLinkFailed) {
    window->makeCurrent();
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
        const char* prefix;
    };
    // The third pair fails only at the link: each shader compiles alone, but one writes vColor as
    // a vec2 and the other reads it as a vec3.
    const Case cases[] = {
        {"a fragment shader that does not compile", kVertex, "out vec4 fragColor;\nvoid main() { fragColor = ; }\n",
         "shader: "},
        {"a vertex shader that does not compile", "void main() { gl_Position = vec4(undeclared); }\n", kFragment,
         "shader: "},
        {"shaders that compile but do not match",
         "out vec2 vColor;\nvoid main() { vColor = vec2(1.0); gl_Position = vec4(0.0); }\n", kFragment,
         "shader link: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        pr::PendingProgram p = pr::startProgram(kHeader, c.vertex, c.fragment);
        EXPECT_EQ(pr::finishProgram(p, error), 0u);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. "shader: " does not match a message that begins "shader link: ", so neither
        // kind of failure can pass for the other.
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
        EXPECT_GT(error.size(), std::string(c.prefix).size()) << "the driver's log is part of the message";
        EXPECT_EQ(p.program, 0u);
        // The one-call form says the same.
        std::string again;
        EXPECT_EQ(pr::linkProgram(kHeader, c.vertex, c.fragment, again), 0u);
        EXPECT_EQ(again.rfind(c.prefix, 0), 0u) << again;
    }
    // A failed compile or link is reported through its status and log, not as a GL error, so the
    // error flag should still be clear after the failures above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
