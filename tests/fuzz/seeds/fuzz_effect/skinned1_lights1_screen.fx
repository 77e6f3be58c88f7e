// Kesta mesh effect: the vertex program of the engine's meshes.
// Kesta mesh program: options 0x1014 weights 1 bones 2
// The pixel stage is the device's fixed-function one.

float4x4 mTransform;
float VertexExtrusion;
float FogParameter[2];
float4 FogTransform;
float SlideTextureU;
float SlideTextureV;
float4 MaterialDiffuse;
float4 MaterialAmbient;
float4x4 mBoneMatrixArray[2];
float4 LightAmbient;
float4 LightSpecular;
bool LightIsUse[4];
bool LightIsDirectional[4];
float LightAttenuation[4];
float4 LightParameter[4];
float4 LightColor[4];
float4x4 mWorldView;

struct VS_INPUT
{
    float4 Position : POSITION;
    float3 Normal : NORMAL;
    float4 BlendWeights : BLENDWEIGHT;
    float4 BlendIndices : BLENDINDICES;
    float4 Color : COLOR0;
    float2 TexUV : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 Position : POSITION;
    float4 Color : COLOR0;
    float2 TexUV0 : TEXCOORD0;
    float3 TexUV1 : TEXCOORD1;
    float Fog : FOG;
};

float4 ComputeLight(int i, float3 normal, float4 position)
{
    if (!LightIsUse[i])
        return float4(0, 0, 0, 0);
    float strength;
    if (LightIsDirectional[i])
        strength = -dot(LightParameter[i].xyz, normal);
    else
        strength = -dot(normalize(position - LightParameter[i]).xyz, normal);
    return max(float4(0, 0, 0, 1), LightColor[i] * strength);
}

VS_OUTPUT VertexShader_00(VS_INPUT input)
{
    VS_OUTPUT output = (VS_OUTPUT)0;
    int4 bone = D3DCOLORtoUBYTE4(input.BlendIndices);
    float4 w = input.BlendWeights;
    float3 position = 0;
    float3 normal = 0;
    position += mul(input.Position, mBoneMatrixArray[bone.x]).xyz * 1;
    normal += mul(input.Normal, (float3x3)mBoneMatrixArray[bone.x]) * 1;
    float4 local = float4(position + normal * VertexExtrusion, 1);
    output.Position = mul(local, mTransform);
    output.Fog = saturate(dot(local, FogTransform) * FogParameter[0] + FogParameter[1]);
    float4 color = 0;
    color += ComputeLight(0, normal, local);
    color = min(max(color, LightAmbient) * MaterialDiffuse, 1);
    output.Color = float4(color.rgb, MaterialDiffuse.a);
    float3 viewNormal = mul(input.Normal, (float3x3)mWorldView);
    float2 screen = output.Position.xy / output.Position.w * float2(0.5, -0.5) + 0.5;
    output.TexUV0 = screen + viewNormal.xy * float2(SlideTextureU, SlideTextureV);
    return output;
}

technique Technique00
{
    pass Pass00
    {
        VertexShader = compile vs_2_0 VertexShader_00();
    }
}
