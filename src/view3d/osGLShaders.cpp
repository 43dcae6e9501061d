#include "osGLShaders.h"

#include <stdexcept>

namespace {

// Linear fog by the eye distance, in the fixed pipeline's way: the factor falls from 1 at
// the start to 0 at the end and mixes the fog colour in.
const char* const FogSource = R"(
uniform bool uFogEnabled;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
vec3 ApplyFog(vec3 c, float eyeDepth) {
    if (!uFogEnabled)
        return c;
    float f = clamp((uFogEnd - eyeDepth) / (uFogEnd - uFogStart), 0.0, 1.0);
    return mix(uFogColor, c, f);
}
)";

// PLAIN: the program of meshes sent as positions alone (no normals, colours or texture
// coordinates) in a material without a highlight, as machine parts are: it passes only the
// eye position on and leaves out the texture and the highlight. A software renderer runs
// the fragment program on whole blocks of pixels for each of a million tiny triangles and
// computes both sides of every branch, so what is left out is never paid for.
const char* const MeshVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModelView;
uniform mat4 uProj;
out vec3 vEyePos;
#ifndef PLAIN
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTexCoord;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec4 vColor;
out vec2 vTexCoord;
#endif
void main() {
    vec4 e = uModelView * vec4(aPos, 1.0);
    vEyePos = e.xyz;
#ifndef PLAIN
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    vTexCoord = aTexCoord;
#endif
    gl_Position = uProj * e;
}
)";

// Omni lights without ambient of their own over the scene ambient; the back faces take
// the back material and the turned normal. Lit per fragment: a material with a specular
// colour gets the highlight of its shininess (the lights shine their diffuse colour in
// it). Unlit faces show diffuse plus emission. Vertex colours or the texture stand in for
// the ambient and diffuse colours. A mesh sent without normals (uFlatNormals) lights each
// triangle by its own plane.
const char* const MeshFragment = R"(
in vec3 vEyePos;
#ifdef PLAIN
const bool uFlatNormals = true;
const bool uVertexColors = false;
const bool uTextured = false;
const vec3 vNormal = vec3(0.0, 0.0, 1.0);
const vec4 vColor = vec4(1.0);
const vec2 vTexCoord = vec2(0.0);
#else
in vec3 vNormal;
in vec4 vColor;
in vec2 vTexCoord;
uniform bool uFlatNormals;
uniform bool uVertexColors;
uniform bool uTextured;
uniform vec4 uFrontSpecular;
uniform vec4 uBackSpecular;
uniform float uFrontShininess;
uniform float uBackShininess;
#endif
uniform bool uLighting;
uniform sampler2D uTexture;
uniform vec4 uFrontAmbient;
uniform vec4 uFrontDiffuse;
uniform vec4 uFrontEmission;
uniform vec4 uBackAmbient;
uniform vec4 uBackDiffuse;
uniform vec4 uBackEmission;
uniform int uLightCount;
uniform vec3 uLightEyePos[4];
uniform vec3 uLightDiffuse[4];
uniform float uSceneAmbient;
out vec4 fragColor;
void main() {
    bool front = gl_FrontFacing;
    vec4 ambient = front ? uFrontAmbient : uBackAmbient;
    vec4 diffuse = front ? uFrontDiffuse : uBackDiffuse;
    vec4 emission = front ? uFrontEmission : uBackEmission;
    if (uVertexColors) {
        ambient = vColor;
        diffuse = vColor;
    }
    if (uTextured) {
        vec4 t = texture(uTexture, vTexCoord);
        ambient = vec4(t.rgb, ambient.a);
        diffuse = vec4(t.rgb, diffuse.a * t.a);
    }
    vec3 c;
    if (uLighting) {
        vec3 n;
        if (uFlatNormals) {
            // The triangle's own normal, turned to the eye as a lit face's always is.
            n = normalize(cross(dFdx(vEyePos), dFdy(vEyePos)));
            if (dot(n, vEyePos) > 0.0)
                n = -n;
        } else {
            n = normalize(vNormal);
            if (!front)
                n = -n;
        }
        c = emission.rgb + ambient.rgb * uSceneAmbient;
#ifndef PLAIN
        vec3 specular = front ? uFrontSpecular.rgb : uBackSpecular.rgb;
        float shininess = front ? uFrontShininess : uBackShininess;
        vec3 v = normalize(-vEyePos);
#endif
        for (int i = 0; i < uLightCount; ++i) {
            vec3 l = normalize(uLightEyePos[i] - vEyePos);
            float d = dot(n, l);
            c += diffuse.rgb * uLightDiffuse[i] * max(d, 0.0);
#ifndef PLAIN
            if (d > 0.0 && shininess > 0.0)
                c += specular * uLightDiffuse[i] * pow(max(dot(reflect(-l, n), v), 0.0), shininess);
#endif
        }
    } else {
        c = diffuse.rgb + emission.rgb;
    }
    fragColor = vec4(ApplyFog(clamp(c, 0.0, 1.0), abs(vEyePos.z)), diffuse.a);
}
)";

// Lines carry the screen position of their segment's first vertex (the provoking vertex),
// from which the fragment measures its dash.
const char* const LineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
uniform mat4 uModelView;
uniform mat4 uProj;
uniform vec2 uViewport;
out LineData {
    vec4 color;
    float eyeDepth;
    flat vec2 startPx;
} vsOut;
void main() {
    vec4 e = uModelView * vec4(aPos, 1.0);
    vec4 clip = uProj * e;
    gl_Position = clip;
    vsOut.color = aColor;
    vsOut.eyeDepth = abs(e.z);
    vsOut.startPx = (clip.xy / clip.w * 0.5 + 0.5) * uViewport;
}
)";

// A segment as a screen-aligned quad of the line width, for drivers whose line widths stop
// at one pixel.
const char* const WideLineGeometry = R"(
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
uniform vec2 uViewport;
uniform float uLineWidth;
in LineData {
    vec4 color;
    float eyeDepth;
    flat vec2 startPx;
} gsIn[];
out LineData {
    vec4 color;
    float eyeDepth;
    flat vec2 startPx;
} gsOut;
void Emit(int i, vec2 offset) {
    vec4 p = gl_in[i].gl_Position;
    gl_Position = p + vec4(offset * p.w, 0.0, 0.0);
    gsOut.color = gsIn[i].color;
    gsOut.eyeDepth = gsIn[i].eyeDepth;
    gsOut.startPx = gsIn[0].startPx;
    EmitVertex();
}
void main() {
    vec4 p0 = gl_in[0].gl_Position;
    vec4 p1 = gl_in[1].gl_Position;
    vec2 s0 = p0.xy / p0.w * 0.5 * uViewport;
    vec2 s1 = p1.xy / p1.w * 0.5 * uViewport;
    vec2 d = s1 - s0;
    d = length(d) > 1e-6 ? normalize(d) : vec2(1.0, 0.0);
    vec2 offset = vec2(-d.y, d.x) * (uLineWidth * 0.5) / (0.5 * uViewport);
    Emit(0, offset);
    Emit(0, -offset);
    Emit(1, offset);
    Emit(1, -offset);
    EndPrimitive();
}
)";

// Nodes of alpha 0 (the invisible jumps) leave neither colour nor depth, also where the
// lines take one colour for all nodes. The stipple is
// 16 bits of one pixel each (times the factor), counted from the segment's start.
// PLAIN: unbroken lines without fog. A software renderer computes the stipple and the fog
// for every fragment even when a uniform turns them off: a quarter of a million-segment
// tool path's frame.
const char* const LineFragment = R"(
in LineData {
    vec4 color;
    float eyeDepth;
    flat vec2 startPx;
} fsIn;
uniform int uStipple;
uniform float uStippleFactor;
uniform bool uUseLineColor;
uniform vec4 uLineColor;
out vec4 fragColor;
void main() {
    if (fsIn.color.a <= 0.0)
        discard;
    vec4 c = uUseLineColor ? uLineColor : fsIn.color;
#ifdef PLAIN
    fragColor = c;
#else
    if (uStipple != 0xFFFF) {
        int bit = int(floor(distance(gl_FragCoord.xy, fsIn.startPx) / uStippleFactor)) & 15;
        if (((uStipple >> bit) & 1) == 0)
            discard;
    }
    fragColor = vec4(ApplyFog(c.rgb, fsIn.eyeDepth), c.a);
#endif
}
)";

// Distance attenuation as the fixed pipeline's point parameters: size / sqrt(a + b d + c d^2).
const char* const PointVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
uniform mat4 uModelView;
uniform mat4 uProj;
uniform float uPointSize;
uniform vec3 uAttenuation;
uniform float uMaxPointSize;
out vec4 vColor;
out float vEyeDepth;
void main() {
    vec4 e = uModelView * vec4(aPos, 1.0);
    float d = length(e.xyz);
    float k = uAttenuation.x + uAttenuation.y * d + uAttenuation.z * d * d;
    gl_PointSize = clamp(uPointSize / sqrt(max(k, 1e-6)), 1.0, uMaxPointSize);
    vColor = aColor;
    vEyeDepth = abs(e.z);
    gl_Position = uProj * e;
}
)";

const char* const PointFragment = R"(
in vec4 vColor;
in float vEyeDepth;
uniform bool uRound;
out vec4 fragColor;
void main() {
    if (uRound && length(gl_PointCoord - vec2(0.5)) > 0.5)
        discard;
    if (vColor.a <= 0.0)
        discard;
    fragColor = vec4(ApplyFog(vColor.rgb, vEyeDepth), vColor.a);
}
)";

const char* const TextureVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec2 aTexCoord;
uniform mat4 uModelView;
uniform mat4 uProj;
out vec2 vTexCoord;
out float vEyeDepth;
void main() {
    vec4 e = uModelView * vec4(aPos, 1.0);
    vTexCoord = aTexCoord;
    vEyeDepth = abs(e.z);
    gl_Position = uProj * e;
}
)";

const char* const TextureFragment = R"(
in vec2 vTexCoord;
in float vEyeDepth;
uniform sampler2D uTexture;
uniform vec4 uModulate;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vTexCoord) * uModulate;
    if (c.a <= 0.0)
        discard;
    fragColor = vec4(ApplyFog(c.rgb, vEyeDepth), c.a);
}
)";

QString Source(const char* Body, bool WithFog, const char* Defines = "") {
    QString s = QStringLiteral("#version 330 core\n") + QLatin1String(Defines);
    if (WithFog)
        s += QLatin1String(FogSource);
    return s + QLatin1String(Body);
}

std::unique_ptr<QOpenGLShaderProgram> Build(const char* Name, const char* Vertex, const char* Fragment,
                                            const char* Geometry = nullptr, const char* Defines = "") {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    bool ok = program->addShaderFromSourceCode(QOpenGLShader::Vertex, Source(Vertex, false, Defines)) &&
              program->addShaderFromSourceCode(QOpenGLShader::Fragment, Source(Fragment, true, Defines));
    if (ok && Geometry)
        ok = program->addShaderFromSourceCode(QOpenGLShader::Geometry, Source(Geometry, false));
    if (ok)
        ok = program->link();
    if (!ok)
        throw std::runtime_error(std::string("3D view program \"") + Name +
                                 "\" failed: " + program->log().toStdString());
    return program;
}

} // namespace

TGLShaderPrograms::TGLShaderPrograms()
    : FMesh(Build("mesh", MeshVertex, MeshFragment)),
      FPlainMesh(Build("plain mesh", MeshVertex, MeshFragment, nullptr, "#define PLAIN\n")),
      FLine(Build("line", LineVertex, LineFragment)),
      FPlainLine(Build("plain line", LineVertex, LineFragment, nullptr, "#define PLAIN\n")),
      FWideLine(Build("wide line", LineVertex, LineFragment, WideLineGeometry)),
      FPoint(Build("point", PointVertex, PointFragment)),
      FTexture(Build("texture", TextureVertex, TextureFragment)) {}

TGLShaderPrograms::~TGLShaderPrograms() = default;
