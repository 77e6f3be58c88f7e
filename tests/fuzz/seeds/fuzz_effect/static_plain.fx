// Kesta mesh effect: the vertex program of the engine's meshes.
// Kesta mesh program: options 0x0209 weights 0 bones 0
// The pixel stage is the device's fixed-function one.

float4x4 mTransform;
float VertexExtrusion;
float FogParameter[2];
float4 FogTransform;
float SlideTextureU;
float SlideTextureV;
float4 MaterialDiffuse;
float4 MaterialAmbient;

struct VS_INPUT
{
    float4 Position : POSITION;
    float3 Normal : NORMAL;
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

VS_OUTPUT VertexShader_00(VS_INPUT input)
{
    VS_OUTPUT output = (VS_OUTPUT)0;
    float3 normal = input.Normal;
    float4 local = input.Position + float4(normal, 0) * VertexExtrusion;
    output.Position = mul(local, mTransform);
    output.Fog = saturate(dot(local, FogTransform) * FogParameter[0] + FogParameter[1]);
    float4 color = MaterialDiffuse;
    output.Color = float4(color.rgb, MaterialDiffuse.a);
    output.TexUV0 = input.TexUV + float2(SlideTextureU, SlideTextureV);
    output.TexUV1.xy = input.TexUV + float2(SlideTextureU, SlideTextureV);
    return output;
}

technique Technique00
{
    pass Pass00
    {
        VertexShader = compile vs_2_0 VertexShader_00();
    }
}
