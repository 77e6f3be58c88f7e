// The generator's modules, one per kind of member.
#pragma once

#include "tools/mvsample/Member.h"

namespace mvsample {

// Stops at the first sheet CheckSheet rejects, returning false with `error` set; the plans of the
// sheets before it stay in `plans`.
bool PlanSheetImages(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
bool PlanStageImages(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
bool PlanStageFiles(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
// Takes only the seed from `context` and copies it into each plan, so the plans may outlive
// `context`. Planning itself leaves `error` alone and returns true.
bool PlanSounds(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
// Fixes each track's path and serial number while planning; composing and encoding wait until
// `make` runs, which is where an encoder failure is reported.
bool PlanMusic(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
bool PlanFonts(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
bool PlanEffects(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
bool PlanTalkScripts(const Context& context, std::vector<MemberPlan>* plans, std::string* error);
bool PlanTalkCharas(const Context& context, std::vector<MemberPlan>* plans, std::string* error);

// Every module, in the order their members are planned.
inline constexpr Module kModules[] = {
    {"sheets", &PlanSheetImages},
    {"stages", &PlanStageImages},
    {"stagefiles", &PlanStageFiles},
    {"sounds", &PlanSounds},
    {"music", &PlanMusic},
    {"fonts", &PlanFonts},
    {"effects", &PlanEffects},
    {"talkscripts", &PlanTalkScripts},
    {"talkcharas", &PlanTalkCharas},
};

}  // namespace mvsample
